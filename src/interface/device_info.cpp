/*
 * Answers the device-info request. It asks the scanner for its identification and writes the third
 * ID value as hex text into the instance's info block at offset 32. It then fills the record with
 * a fixed kind, length and flags that point back at that block.
 */
#include <cstdio>
#include <cstring>

#include "commands/command_port.h"
#include "commands/get_all_id.h"
#include "interface/device_services.h"
#include "interface/scanner_state.h"

namespace kr4v {

namespace {

constexpr uint16_t kKind = 2;
constexpr uint16_t kInfoBlockBytes = 96;
constexpr size_t kIdTextOffset = 32;
constexpr uint8_t kFlags[8] = {0, 0, 1, 8, 8, 0, 0, 0};

}  // namespace

void formatIdentification(uint16_t value, uint8_t* out) {
    char text[8] = {};
    std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(value));
    // A uint16 has at most four hex digits, and text starts zeroed, so a shorter value is padded
    // with zeros.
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

}  // namespace kr4v
