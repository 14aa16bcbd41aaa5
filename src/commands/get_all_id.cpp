/*
 * Sends the 12-byte identification request 0x2E and unpacks bytes 2..13 of the accepted reply into
 * up to five outputs, low byte first.
 */
#include "commands/get_all_id.h"

#include "commands/command_exchange.h"
#include "commands/little_endian.h"

namespace kr4v {
namespace {
constexpr uint8_t kGetAllIdCode = 0x2E;
constexpr uint16_t kGetAllIdLength = 12;

void store(uint16_t* out, const uint8_t* at) {
    if (out) *out = getLe16(at);
}
}  // namespace

int ProcessCommandGetAllID(CommandPort& port, uint16_t* id1, uint16_t* id2, uint16_t* id3,
                           uint16_t* id4, uint32_t* id5) {
    beginCommand(port, kGetAllIdCode);
    if (!runCommand(port, kGetAllIdLength,
                    "ProcessCommandGetAllID() Fail!")) {
        return 0;
    }
    // Read only after acceptance, because the next command overwrites the port's frame.
    const uint8_t* response = port.commandResponse.data();
    store(id1, response + 2);
    store(id2, response + 4);
    store(id3, response + 6);
    store(id4, response + 8);
    // id5 covers bytes 10-13 and is read as two 16-bit halves, low half first.
    if (id5) *id5 = getLe32(response + 10);
    return 1;
}

}  // namespace kr4v
