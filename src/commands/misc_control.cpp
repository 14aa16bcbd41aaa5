#include "commands/misc_control.h"

#include <cstring>

#include "commands/command_exchange.h"
#include "interface/scanner_state.h"

namespace kr4v {
namespace {
constexpr uint16_t kMiscControlLength = 60;
}  // namespace

int ProcessCommandMiscControl(OwnerWindow owner, int32_t messageMode, platform::Handle handle,
                              int32_t kind, uint8_t code, const uint8_t* payload,
                              uint8_t* response) {
    uint8_t* request = beginCommand(code);
    if (payload) std::memmove(request + 2, payload, kMiscPayloadBytes);
    if (!runCommand(owner, messageMode, handle, kind, kMiscControlLength,
                    "ProcessCommandMiscControl() Fail!")) {
        return 0;
    }
    if (response) {
        std::memmove(response, scannerState.commandResponse.data() + 2, kMiscPayloadBytes);
    }
    return 1;
}

}  // namespace kr4v
