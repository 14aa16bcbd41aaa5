#include "commands/set_start_scan.h"

#include "commands/command_exchange.h"

namespace kr4v {
namespace {
constexpr uint8_t kStartScanCode = 0x43;
constexpr uint16_t kStartScanLength = 4;
}  // namespace

int ProcessCommandSetStartScan(OwnerWindow owner, int32_t messageMode, platform::Handle handle,
                               int32_t kind) {
    beginCommand(kStartScanCode);
    return runCommand(owner, messageMode, handle, kind, kStartScanLength,
                      "ProcessCommandSetStartScan() Fail!");
}

}  // namespace kr4v
