#include "commands/start_data_command.h"

#include "commands/command_exchange.h"
#include "commands/send_user_command.h"
#include "platform/clock.h"

namespace kr4v {
namespace {
constexpr uint8_t kStartDataCode = 0x35;
}  // namespace

int startDataCommand(CommandPort& port, const std::atomic<int32_t>* stop) {
    // The user command 0x35 with no payload and no response, never shown.
    CommandPort quiet = quietPort(port);
    const uint64_t giveUpAt = platform::nowMs() + kStartDataGiveUpMs;
    for (;;) {
        beginCommand(quiet, kStartDataCode);
        switch (exchangeCommand(quiet, kUserCommandLength)) {
            case CommandOutcome::Accepted: return 1;
            // No answer: the scanner has gone, or took the request and lost
            // the reply. Asking again helps in neither case.
            case CommandOutcome::NoAnswer: return 0;
            case CommandOutcome::Refused: break;
        }
        if (platform::nowMs() >= giveUpAt) return 0;
        if (stop != nullptr && stop->load(std::memory_order_acquire) == 1) return 0;
        platform::sleepMs(kStartDataRetryMs);
    }
}

}  // namespace kr4v
