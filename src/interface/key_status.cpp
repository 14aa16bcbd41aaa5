/*
 * Reads which scanner key is pressed. A fixed query block is exchanged over the block channel, and
 * byte 2 of the reply is translated through a five-entry table. getKeyStatus opens the listed
 * scanner when no handle is open, and closes the handle only after a successful exchange.
 */
#include <array>

#include "interface/connection.h"
#include "interface/device_services.h"
#include "interface/firmware_check.h"
#include "interface/scanner_state.h"
#include "transport/control_channel.h"

namespace kr4v {

namespace {

constexpr uint8_t kKeyQueryBlock = 0x74;

struct KeyMapping {
    uint8_t reply;
    uint8_t key;
};
constexpr std::array<KeyMapping, 5> kKeyCodes{{{1, 16}, {2, 4}, {4, 2}, {8, 8}, {16, 1}}};

}  // namespace

// A linear search; any byte matching no entry, such as 0 or 3, gives 0. Example: reply 2 gives key
// 4.
uint8_t mapKeyCode(uint8_t replyByte) {
    for (const KeyMapping& m : kKeyCodes) {
        if (m.reply == replyByte) return m.key;
    }
    return 0;
}

uint8_t queryKeys(ScannerState& s) {
    fillCommandBlock(s.requestScratch.data(), kKeyQueryBlock);
    uint32_t count = 0;
    // The reply overwrites the request in the same scratch buffer.
    s.lastResult = exchangeOnBlockChannel(s.controlHandle, s.deviceKind, s.requestScratch.data(), kFrameBytes,
                                          s.requestScratch.data(), kFrameBytes, &count);
    // A failed exchange leaves the request, whose byte 2 maps to 0.
    return mapKeyCode(s.requestScratch[2]);
}

int32_t getKeyStatus(ScannerState& s, uint8_t& keyCode) {
    if (s.controlHandle == platform::kInvalidHandle && !openListedScanner(s)) return 0;
    const uint8_t key = queryKeys(s);
    if (s.lastResult == 0) return 0;  // the handle stays open
    keyCode = key;
    // keyCode is already set, so it holds the key even when closing the handle returns 0.
    return closeControlHandle(s);
}

}  // namespace kr4v
