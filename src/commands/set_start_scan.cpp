/*
 * Sends command 0x43 with no payload; the 4-byte request holds only what beginCommand writes.
 */
#include "commands/set_start_scan.h"

#include "commands/command_exchange.h"

namespace kr4v {
namespace {
constexpr uint8_t kStartScanCode = 0x43;
constexpr uint16_t kStartScanLength = 4;
}  // namespace

int ProcessCommandSetStartScan(CommandPort& port) {
    beginCommand(port, kStartScanCode);
    return runCommand(port, kStartScanLength,
                      "ProcessCommandSetStartScan() Fail!");
}

}  // namespace kr4v
