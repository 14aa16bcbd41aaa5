#include "commands/wait_until_ready.h"

#include <array>

#include "commands/command_port.h"
#include "commands/command_port.h"
#include "platform/clock.h"
#include "transport/control_channel.h"

namespace kr4v {
namespace {

constexpr uint8_t kStateQueryCode = 0x17;
constexpr std::size_t kStateByte = 3;

// State byte values of a scanner that is still busy.
bool scannerBusy(uint8_t state) { return state == 1 || state == 3; }

}  // namespace

int waitUntilReady(platform::Handle handle) {
    std::array<uint8_t, kCommandFrameBytes> request{};
    request[0] = kStateQueryCode;
    request[1] = 1;
    const uint64_t giveUpAt = platform::nowMs() + kReadyGiveUpMs;
    for (;;) {
        std::array<uint8_t, kCommandFrameBytes> response{};
        uint32_t byteCount = 0;
        if (!exchangeRequest(handle, kScannerKind, 0, request.data(), kFrameBytes, response.data(),
                             kFrameBytes, &byteCount)) {
            return 0;
        }
        // Only the state byte matters here; the status byte is not examined.
        if (!scannerBusy(response[kStateByte])) return 1;
        if (platform::nowMs() >= giveUpAt) return 0;
        platform::sleepMs(kReadyPollMs);
    }
}

}  // namespace kr4v
