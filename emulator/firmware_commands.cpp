// The firmware's own commands: the image size that completes a download and
// the firmware-state block.
#include "emulator/command_dispatcher.h"

namespace kr4v::virt {

// Size of the image just transferred, 32 bits from byte 2. Refused when it
// does not name a whole, verified image inside the block.
uint8_t handleFirmwareSize(Core& core, const Frame& request, Frame&, Completions&) {
    const uint32_t size = uint32_t(request[2]) | uint32_t(request[3]) << 8 | uint32_t(request[4]) << 16 |
                          uint32_t(request[5]) << 24;
    return core.firmware.acceptSize(size) ? kStatusAccepted : kStatusRefused;
}

// Byte 2: 0xFF while the firmware runs, 0 in the loader.
uint8_t handleFirmwareState(Core& core, const Frame&, Frame& response, Completions&) {
    response[2] = core.firmware.running() ? kFirmwarePresent : 0x00;
    return kStatusAccepted;
}

}  // namespace kr4v::virt
