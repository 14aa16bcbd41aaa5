// The exports that talk to an open scanner outside a scan: identification,
// power command and front-panel keys.
#include "interface/device_services.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "commands/command_port.h"
#include "commands/get_all_id.h"
#include "commands/send_user_command.h"
#include "interface/connection.h"
#include "interface/firmware_check.h"
#include "interface/scan_control.h"
#include "interface/scanner_state.h"
#include "platform/clock.h"
#include "transport/control_channel.h"

namespace kr4v {

namespace {

constexpr uint16_t kKind = 2;
constexpr uint16_t kInfoBlockBytes = 96;
constexpr size_t kIdTextOffset = 32;
constexpr uint8_t kFlags[8] = {0, 0, 1, 8, 8, 0, 0, 0};
constexpr uint8_t kPowerRequest = 1;
constexpr uint8_t kPowerCommand = 0x10;
constexpr uint8_t kKeyQueryBlock = 0x74;

struct KeyMapping {
    uint8_t reply;
    uint8_t key;
};
constexpr std::array<KeyMapping, 5> kKeyCodes{{{1, 16}, {2, 4}, {4, 2}, {8, 8}, {16, 1}}};

}  // namespace

void formatIdentification(uint16_t value, uint8_t* out) {
    char text[8] = {};
    std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(value));
    std::memcpy(out, text, 4);
}

int32_t getDeviceInfo(ScannerState& s, DeviceInfoRecord& record) {
    uint16_t id1 = 0, id2 = 0, id3 = 0, id4 = 0;
    uint32_t id5 = 0;
    // The identification result is not judged: a refused request shows as 0.
    CommandPort port = commandPortOf(s);
    ProcessCommandGetAllID(port, &id1, &id2, &id3, &id4, &id5);
    formatIdentification(id3, s.deviceInfoBlock.data() + kIdTextOffset);
    record.status = statusOk;
    record.kind = kKind;
    record.reserved1 = 0;
    record.reserved2 = 0;
    record.blockLength = kInfoBlockBytes;
    record.infoBlock = s.deviceInfoBlock.data();
    std::memcpy(record.flags, kFlags, sizeof kFlags);
    return 1;
}

int32_t powerControl(ScannerState& s, PowerRecord& record) {
    if (record.request == kPowerRequest) {
        // The result of the power command is not recorded.
        CommandPort port = commandPortOf(s);
        ProcessCommandSendUserCommand(port, kPowerCommand,
                                      s.requestScratch.data(), 64, s.requestScratch.data(), 64);
        platform::sleepMs(kPowerPauseMs);
    }
    record.status = statusOk;
    return 1;
}

uint8_t mapKeyCode(uint8_t replyByte) {
    for (const KeyMapping& m : kKeyCodes) {
        if (m.reply == replyByte) return m.key;
    }
    return 0;
}

uint8_t queryKeys(ScannerState& s) {
    fillCommandBlock(s.requestScratch.data(), kKeyQueryBlock);
    uint32_t count = 0;
    s.lastResult = exchangeOnBlockChannel(s.controlHandle, s.deviceKind, s.requestScratch.data(), kFrameBytes,
                                          s.requestScratch.data(), kFrameBytes, &count);
    // A failed exchange leaves the request, whose byte 2 maps to 0.
    return mapKeyCode(s.requestScratch[2]);
}

int32_t getKeyStatus(ScannerState& s, uint8_t& keyCode) {
    // During a scan the connection is the reader's: the keys are not asked
    // and the handle stays as it is.
    if (scanRunning(s)) return 0;
    if (s.controlHandle == platform::kInvalidHandle && !openListedScanner(s)) return 0;
    const uint8_t key = queryKeys(s);
    if (s.lastResult == 0) return 0;  // the handle stays open
    keyCode = key;
    return closeControlHandle(s);
}

}  // namespace kr4v
