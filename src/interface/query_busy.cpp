/*
 * Sends misc-control command 0x17 and stores the device result in lastResult. It returns 1 when
 * byte 1 of the reply buffer is zero and 0 otherwise.
 */
#include <array>

#include "commands/command_port.h"
#include "commands/misc_control.h"
#include "interface/firmware_check.h"
#include "interface/scanner_state.h"
#include "interface/test_entry.h"

namespace kr4v {

namespace {

constexpr uint8_t kStatusCommand = 0x17;

}  // namespace

int32_t queryBusy(ScannerState& s) {
    std::array<uint8_t, 64> buffer{};
    fillCommandBlock(buffer.data(), kStatusCommand);
    CommandPort port = commandPortOf(s);
    s.lastResult = ProcessCommandMiscControl(port, kStatusCommand, buffer.data(), buffer.data());
    return buffer[1] == 0 ? 1 : 0;
}

}  // namespace kr4v
