/*
 * Sends AFE offsets and gains as command 0x22. The raw form places the six bytes at request bytes
 * 2..7, offset then gain for red, green and blue. The other form passes each gain through
 * encodeAfeGain first and leaves the offsets as given.
 */
#include "commands/set_afe_gain.h"

#include "commands/afe_gain_encoding.h"
#include "commands/command_exchange.h"

namespace kr4v {
namespace {
constexpr uint8_t kSetAfeGainCode = 0x22;
constexpr uint16_t kSetAfeGainLength = 8;
}  // namespace

int ProcessCommandSetAFEGain(CommandPort& port, uint8_t redOffset, uint8_t redGain,
                             uint8_t greenOffset, uint8_t greenGain, uint8_t blueOffset,
                             uint8_t blueGain) {
    uint8_t* request = beginCommand(port, kSetAfeGainCode);
    const uint8_t values[] = {redOffset, redGain, greenOffset, greenGain, blueOffset, blueGain};
    // The array order fixes the layout: red offset at byte 2, red gain at byte 3, and so on up to
    // blue gain at byte 7.
    for (unsigned i = 0; i < sizeof values; ++i) request[2 + i] = values[i];
    return runCommand(port, kSetAfeGainLength,
                      "ProcessCommandSetAFEGain() Fail!");
}

int setAfeOffsetsAndGains(CommandPort& port, uint8_t redOffset, uint8_t redGain, uint8_t greenOffset,
                          uint8_t greenGain, uint8_t blueOffset, uint8_t blueGain) {
    return ProcessCommandSetAFEGain(port, redOffset,
                                    encodeAfeGain(redGain), greenOffset, encodeAfeGain(greenGain),
                                    blueOffset, encodeAfeGain(blueGain));
}

}  // namespace kr4v
