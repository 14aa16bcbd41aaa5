// StopScan and CarriageHome: the reader is ended before the scanner is told
// to stop and before the scan's buffers go.
#include "commands/command_port.h"
#include "commands/misc_control.h"
#include "commands/stop_block.h"
#include "interface/reader_control.h"
#include "interface/scan_buffers.h"
#include "interface/scan_control.h"
#include "interface/scanner_state.h"
#include "platform/clock.h"
#include "transport/control_channel.h"

namespace kr4v {

namespace {

constexpr uint8_t kStatusQueryBlock = 0x74;
constexpr uint8_t kCarriageHomeCommand = 0x24;

}  // namespace

int32_t stopScan(StatusRecord& record) {
    auto& s = scannerState;
    record.status = statusOk;
    s.stopRequested.store(1);
    endReaderThread();
    s.lastResult = sendStopBlock(s.controlHandle);
    s.requestScratch[0] = kStatusQueryBlock;
    s.requestScratch[1] = 1;
    uint32_t count = 0;
    s.lastResult = exchangeOnBlockChannel(s.controlHandle, s.deviceKind, s.requestScratch.data(), kFrameBytes,
                                          s.requestScratch.data(), kFrameBytes, &count);
    releaseScanBuffers();
    return s.lastResult;
}

void stopRunningScan() {
    if (!readerThreadStarted() && !scannerState.lineStore) return;
    StatusRecord record{};
    stopScan(record);
}

int32_t carriageHome(StatusRecord& record) {
    auto& s = scannerState;
    record.status = statusOk;
    platform::sleepMs(kCarriagePauseMs);
    uint8_t buffer[64] = {};
    CommandPort port = commandPortOf(s);
    s.lastResult = ProcessCommandMiscControl(port, kCarriageHomeCommand, buffer, buffer);
    return s.lastResult;
}

}  // namespace kr4v
