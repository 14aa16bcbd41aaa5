/*
 * Wraps the firmware checks that the open sequence runs: reading and setting the driver flag,
 * querying the scanner's firmware state with a 64-byte block exchanged in place, and downloading
 * the image from the system driver folder. Each call builds a fresh command port on the
 * connection's handle, so the connection must already be open.
 */
#include "interface/firmware_check.h"

#include <array>
#include <cstring>

#include "commands/command_port.h"
#include "commands/firmware_download.h"
#include "commands/firmware_file.h"
#include "interface/connection_fields.h"
#include "platform/system_paths.h"
#include "transport/control_channel.h"

namespace kr4v {

namespace {

constexpr uint8_t kFirmwareStateQuery = 0x70;

}  // namespace

std::string firmwarePath() { return firmwareImagePath(); }

int32_t downloadFirmware(const ConnectionFields& s) {
    const std::string path = firmwarePath();
    CommandPort port = commandPortOf(s);
    return ProcessDownloadFirmware(port, path.c_str(), s.firmwareBank);
}

void fillCommandBlock(uint8_t* block, uint8_t code) {
    // Eight entries of eight bytes fill the frame exactly, and the memset leaves bytes 2 to 7 of
    // each entry zero.
    std::memset(block, 0, kFrameBytes);
    for (int entry = 0; entry < 8; ++entry) {
        block[entry * 8] = code;
        block[entry * 8 + 1] = 1;
    }
}

int32_t queryFirmwareState(const ConnectionFields& s, int32_t* present) {
    std::array<uint8_t, kFrameBytes> block{};
    fillCommandBlock(block.data(), kFirmwareStateQuery);
    uint32_t count = 0;
    const int32_t result = exchangeOnBlockChannel(s.controlHandle, s.deviceKind, block.data(),
                                                  kFrameBytes, block.data(), kFrameBytes, &count);
    // A failed exchange leaves the request in the buffer, whose byte 2 (0) is
    // read as "no firmware".
    *present = block[2] == kFirmwarePresent ? 1 : 0;
    return result;
}

int32_t readDriverFlag(const ConnectionFields& s, uint8_t* flag) {
    CommandPort port = commandPortOf(s);
    return ProcessCommandAccessDriverFlag(port, kDriverFlagGet, flag);
}

int32_t markFirmwareLoaded(const ConnectionFields& s) {
    // The value to store sits in a variable because the command takes it by pointer.
    uint8_t flag = kFirmwareLoadedFlag;
    CommandPort port = commandPortOf(s);
    return ProcessCommandAccessDriverFlag(port, kDriverFlagSet, &flag);
}

}  // namespace kr4v
