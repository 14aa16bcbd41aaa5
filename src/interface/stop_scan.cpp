// StopScan and CarriageHome: the reader is ended before the scanner is told
// to stop and before the scan's buffers go.
#include "commands/command_port.h"
#include "commands/misc_control.h"
#include "commands/stop_block.h"
#include "interface/scan_buffers.h"
#include "interface/scan_control.h"
#include "imaging/slot_wait.h"
#include "interface/scanner_state.h"
#include "platform/clock.h"
#include "transport/control_channel.h"

namespace kr4v {

namespace {

constexpr uint8_t kStatusQueryBlock = 0x74;
constexpr uint8_t kCarriageHomeCommand = 0x24;

}  // namespace

int32_t stopScan(ScannerState& s, StatusRecord& record) {
    record.status = statusOk;
    if (s.session) publishWord(s.session->stopRequested, 1);
    s.readerThread.end();
    s.readerThreadId = 0;
    s.lastResult = sendStopBlock(s.controlHandle);
    s.requestScratch[0] = kStatusQueryBlock;
    s.requestScratch[1] = 1;
    uint32_t count = 0;
    s.lastResult = exchangeOnBlockChannel(s.controlHandle, s.deviceKind, s.requestScratch.data(), kFrameBytes,
                                          s.requestScratch.data(), kFrameBytes, &count);
    releaseScanBuffers(s);
    return s.lastResult;
}

bool scanRunning(const ScannerState& s) {
    // A scan whose reader could not be made keeps only its failure.
    return s.readerThread.started() || (s.session && s.session->lineStore);
}

void stopRunningScan(ScannerState& s) {
    if (!scanRunning(s)) return;
    StatusRecord record{};
    stopScan(s, record);
}

int32_t carriageHome(ScannerState& s, StatusRecord& record) {
    record.status = statusOk;
    platform::sleepMs(kCarriagePauseMs);
    uint8_t buffer[64] = {};
    CommandPort port = commandPortOf(s);
    s.lastResult = ProcessCommandMiscControl(port, kCarriageHomeCommand, buffer, buffer);
    return s.lastResult;
}

}  // namespace kr4v
