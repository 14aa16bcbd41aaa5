/*
 * Reads or writes the kernel driver's flag byte with a 64-byte request on the driver-flag
 * sub-channel, using the port's shared frames. The reply is judged like any other command's.
 */
#include "commands/access_driver_flag.h"

#include "commands/command_exchange.h"
#include "transport/control_channel.h"

namespace kr4v {
namespace {
constexpr uint8_t kReadFlagCode = 0x00;
constexpr uint8_t kWriteFlagCode = 0x01;
constexpr uint16_t kDriverFlagLength = 64;
}  // namespace

int ProcessCommandAccessDriverFlag(CommandPort& port, int32_t direction,
                                   uint8_t* flag) {
    // Only kDriverFlagGet reads; any other direction value writes, not just kDriverFlagSet.
    const bool reading = direction == kDriverFlagGet;
    uint8_t* request = beginCommand(port, reading ? kReadFlagCode : kWriteFlagCode);
    // A write with a null flag sends 0.
    if (!reading) request[2] = flag ? *flag : 0;

    auto& response = port.commandResponse;
    uint32_t byteCount = 0;
    const int result = exchangeOnDriverChannel(port.handle, port.kind, request, kDriverFlagLength,
                                               response.data(), kFrameBytes, &byteCount);
    if (!commandAccepted(result, byteCount, response[0])) {
        // The writing form has always reported itself under this name.
        reportCommandFailure(port, reading ? "ProcessCommandAccessDriverFlag(GET) Fail!"
                                     : "ProcessCommandSendUserCommand(SET) Fail!");
        return 0;
    }
    // A read with a null flag still returns 1 but stores nothing.
    if (reading && flag) *flag = response[1];
    return 1;
}

}  // namespace kr4v
