/*
 * Sends command 0x76 with the start and stop of each colour's exposure as six little-endian 16-bit
 * words.
 */
#include "commands/set_exposure_time.h"

#include "commands/command_exchange.h"
#include "commands/little_endian.h"

namespace kr4v {
namespace {
constexpr uint8_t kExposureCode = 0x76;
constexpr uint16_t kExposureLength = 14;
}  // namespace

int ProcessCommandSetExposureTime(CommandPort& port, uint16_t redStart,
                                  uint16_t redStop, uint16_t greenStart, uint16_t greenStop,
                                  uint16_t blueStart, uint16_t blueStop) {
    uint8_t* request = beginCommand(port, kExposureCode);
    const uint16_t words[] = {redStart, redStop, greenStart, greenStop, blueStart, blueStop};
    // Word i goes to bytes 2+2i and 3+2i: red start at 2-3 and blue stop at 12-13, which fills the
    // 14-byte request.
    for (unsigned i = 0; i < 6; ++i) putLe16(request + 2 + 2 * i, words[i]);
    return runCommand(port, kExposureLength,
                      "ProcessCommandSetExposureTime() Fail!");
}

}  // namespace kr4v
