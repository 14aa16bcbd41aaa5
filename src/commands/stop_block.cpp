/*
 * Builds the stop block and sends it once on the command-block sub-channel after a pause,
 * returning only the exchange result.
 */
#include "commands/stop_block.h"

#include <array>

#include "commands/command_port.h"
#include "commands/command_port.h"
#include "platform/clock.h"
#include "transport/control_channel.h"

namespace kr4v {
namespace {

constexpr uint8_t kStopEntryCode = 0x41;
constexpr std::size_t kBlockEntryBytes = 8;

// Eight entries {0x41, 1, 0, 0, 0, 0, 0, 0}.
std::array<uint8_t, kCommandFrameBytes> stopBlock() {
    std::array<uint8_t, kCommandFrameBytes> block{};
    // One entry per 8 bytes of the frame; the six bytes after the code and the 1 stay zero from
    // the {} initialisation.
    for (std::size_t entry = 0; entry < block.size(); entry += kBlockEntryBytes) {
        block[entry] = kStopEntryCode;
        block[entry + 1] = 1;
    }
    return block;
}

}  // namespace

int sendStopBlock(platform::Handle handle) {
    platform::sleepMs(kStopBlockPauseMs);
    const auto block = stopBlock();
    std::array<uint8_t, kCommandFrameBytes> response{};
    uint32_t byteCount = 0;
    // The response and byteCount are discarded; only the exchange's return value reaches the
    // caller.
    return exchangeOnBlockChannel(handle, kScannerKind, block.data(), kFrameBytes,
                                  response.data(), kFrameBytes, &byteCount);
}

}  // namespace kr4v
