/*
 * Runs one 60-byte control command whose 58-byte payload and reply occupy bytes 2..59 of the
 * port's frames.
 */
#include "commands/misc_control.h"

#include <cstring>

#include "commands/command_exchange.h"

namespace kr4v {
namespace {
constexpr uint16_t kMiscControlLength = 60;
}  // namespace

int ProcessCommandMiscControl(CommandPort& port, uint8_t code, const uint8_t* payload,
                              uint8_t* response) {
    uint8_t* request = beginCommand(port, code);
    // memmove allows a payload or response buffer that is one of the port's own frames.
    if (payload) std::memmove(request + 2, payload, kMiscPayloadBytes);
    if (!runCommand(port, kMiscControlLength,
                    "ProcessCommandMiscControl() Fail!")) {
        return 0;
    }
    if (response) {
        std::memmove(response, port.commandResponse.data() + 2, kMiscPayloadBytes);
    }
    return 1;
}

}  // namespace kr4v
