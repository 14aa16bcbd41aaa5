// The driver flag: one byte the kernel driver keeps for the host, 0 when the
// scanner is plugged in.
#include "emulator/command_dispatcher.h"

namespace kr4v::virt {

uint8_t handleFlagGet(Core& core, const Frame&, Frame& response, Completions&) {
    response[1] = core.driverFlag;
    return kStatusAccepted;
}

uint8_t handleFlagSet(Core& core, const Frame& request, Frame&, Completions&) {
    core.driverFlag = request[2];
    return kStatusAccepted;
}

}  // namespace kr4v::virt
