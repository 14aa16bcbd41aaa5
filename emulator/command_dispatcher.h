// Runs one request frame: the fault plan may answer it busy or refused,
// scanner commands without running firmware are refused, and otherwise the
// handler of its sub-channel and code answers it. Unknown codes are refused.
#ifndef KR4V_EMULATOR_COMMAND_DISPATCHER_H
#define KR4V_EMULATOR_COMMAND_DISPATCHER_H

#include "emulator/scanner_core.h"

namespace kr4v::virt {

// A handler fills response bytes 1..63 and returns the status byte.
using CommandHandler = uint8_t (*)(Core& core, const Frame& request, Frame& response, Completions& done);

// Handlers by group (one file each).
uint8_t handleStatusQuery(Core&, const Frame&, Frame&, Completions&);    // 0x17
uint8_t handleIdentify(Core&, const Frame&, Frame&, Completions&);       // 0x2E
uint8_t handlePower(Core&, const Frame&, Frame&, Completions&);          // 0x10
uint8_t handleTestMode(Core&, const Frame&, Frame&, Completions&);       // 0x25
uint8_t handlePark(Core&, const Frame&, Frame&, Completions&);           // 0x24
uint8_t handleAdapterMove(Core&, const Frame&, Frame&, Completions&);    // 0x74
uint8_t handleScanWindow(Core&, const Frame&, Frame&, Completions&);     // 0x20
uint8_t handleAfe(Core&, const Frame&, Frame&, Completions&);            // 0x22
uint8_t handleExposure(Core&, const Frame&, Frame&, Completions&);       // 0x76
uint8_t handleStartScan(Core&, const Frame&, Frame&, Completions&);      // 0x43
uint8_t handleStartData(Core&, const Frame&, Frame&, Completions&);      // 0x35
uint8_t handleFirmwareSize(Core&, const Frame&, Frame&, Completions&);   // 0x69
uint8_t handleStopBlock(Core&, const Frame&, Frame&, Completions&);      // block 0x41
uint8_t handleFirmwareState(Core&, const Frame&, Frame&, Completions&);  // block 0x70
uint8_t handleKeyBlock(Core&, const Frame&, Frame&, Completions&);       // block 0x74
uint8_t handleFlagGet(Core&, const Frame&, Frame&, Completions&);        // flag 0x00
uint8_t handleFlagSet(Core&, const Frame&, Frame&, Completions&);        // flag 0x01

// Answers `request` written on `channel` into `response`.
void dispatchRequest(Core& core, SubChannel channel, const Frame& request, Frame& response,
                     Completions& done);

// A firmware block transfer (device-control codes of the banks).
bool acceptFirmwareBlock(Core& core, uint32_t controlCode, const uint8_t* data, uint32_t length);

}  // namespace kr4v::virt

#endif
