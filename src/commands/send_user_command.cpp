/*
 * Sends a user command with the caller's code and payload in a 64-byte request, and once it is
 * accepted copies the response bytes after the status byte back to the caller.
 */
#include "commands/send_user_command.h"

#include <algorithm>
#include <cstring>

#include "commands/command_exchange.h"

namespace kr4v {
int ProcessCommandSendUserCommand(CommandPort& port, uint8_t code,
                                  const uint8_t* payload, uint16_t payloadLength,
                                  uint8_t* response, uint16_t responseLength) {
    uint8_t* request = beginCommand(port, code);
    if (payload && payloadLength > 0) {
        std::memmove(request + 2, payload, std::min(payloadLength, kUserPayloadMax));
    }
    if (!runCommand(port, kUserCommandLength,
                    "ProcessCommandSendUserCommand() Fail!")) {
        return 0;
    }
    if (response && responseLength > 1) {
        // The length counts the status byte; the frame has 63 bytes after it.
        const std::size_t count = std::min<std::size_t>(responseLength, kCommandFrameBytes) - 1;
        std::memmove(response, port.commandResponse.data() + 1, count);
    }
    return 1;
}

}  // namespace kr4v
