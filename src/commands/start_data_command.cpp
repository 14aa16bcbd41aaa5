#include "commands/start_data_command.h"

#include "commands/send_user_command.h"
#include "platform/clock.h"

namespace kr4v {
namespace {
constexpr uint8_t kStartDataCode = 0x35;
}  // namespace

int startDataCommand(CommandPort& port) {
    CommandPort quiet = quietPort(port);
    const uint64_t giveUpAt = platform::nowMs() + kStartDataGiveUpMs;
    for (;;) {
        if (ProcessCommandSendUserCommand(quiet, kStartDataCode,
                                          nullptr, 0, nullptr, 0)) {
            return 1;
        }
        if (platform::nowMs() >= giveUpAt) return 0;
        platform::sleepMs(kStartDataRetryMs);
    }
}

}  // namespace kr4v
