/*
 * Handles a power request. Only request 1 sends command 0x10 through the command port and then
 * pauses.
 */
#include "commands/command_port.h"
#include "commands/send_user_command.h"
#include "interface/device_services.h"
#include "interface/scanner_state.h"
#include "platform/clock.h"

namespace kr4v {

namespace {

constexpr uint8_t kPowerRequest = 1;
constexpr uint8_t kPowerCommand = 0x10;

}  // namespace

int32_t powerControl(ScannerState& s, PowerRecord& record) {
    if (record.request == kPowerRequest) {
        // The result of the power command is not recorded.
        CommandPort port = commandPortOf(s);
        // One 64-byte scratch area is both the send and the receive buffer.
        ProcessCommandSendUserCommand(port, kPowerCommand,
                                      s.requestScratch.data(), 64, s.requestScratch.data(), 64);
        platform::sleepMs(kPowerPauseMs);
    }
    // Every call reports OK and returns 1, whatever the request.
    record.status = statusOk;
    return 1;
}

}  // namespace kr4v
