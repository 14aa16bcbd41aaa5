#include "imaging/reader_session.h"

#include "commands/start_data_command.h"
#include "imaging/line_slots.h"
#include "imaging/slot_wait.h"
#include "interface/scanner_state.h"
#include "platform/clock.h"
#include "transport/direct_read.h"
#include "transport/read_ring.h"

namespace kr4v {

namespace {

void markFailed() {
    publishWord(scannerState.scanFailed, 1);
}

}  // namespace

ReaderSession::ReaderSession() {
    ScannerState& s = scannerState;
    s.readerActive.store(1, std::memory_order_release);
    CommandPort port{s.controlHandle, s.deviceKind, nullptr, kMessagesOff, {}, {}};
    s.lastResult.store(startDataCommand(port), std::memory_order_relaxed);
}

ReaderSession::~ReaderSession() {
    if (ringOpen_) closeReadRing(scannerState.readRing);
    // Every slot state the reader will ever publish is stored by now; a
    // converter that reads 0 here and then finds its slot still free knows
    // the row will never come.
    publishWord(scannerState.readerActive, 0);
    wakeAllSlotWaiters();
}

bool ReaderSession::openStream(uint32_t totalBytes, uint32_t chunkBytes) {
    const int32_t opened =
        openReadRing(scannerState.readRing, totalBytes, chunkBytes, kRingBuffers, kSampleFormatBytes, 0);
    scannerState.lastResult.store(opened, std::memory_order_relaxed);
    ringOpen_ = opened != 0;
    if (!ringOpen_) markFailed();
    return ringOpen_;
}

bool ReaderSession::readLine(uint8_t* destination, uint32_t lineBytes) {
    ScannerState& s = scannerState;
    uint32_t delivered = 0;
    int32_t result = 0;
    if (s.directReadMode != 0) {
        result = readDirect(s.controlHandle, destination, lineBytes, &delivered, s.readRing.readTimeoutMs);
        if (s.directReadPace > 0) platform::sleepMs(kDirectReadPauseMs);
    } else {
        // A call that needs no fetch copies bytes already received: success.
        result = readFromRing(s.readRing, s.controlHandle, destination, lineBytes, &delivered,
                              kSampleFormatBytes, 1);
    }
    s.lastResult.store(result, std::memory_order_relaxed);
    if (result != 0 && delivered == lineBytes) return true;
    markFailed();
    return false;
}

bool ReaderSession::refuseGeometry() {
    markFailed();
    return false;
}

}  // namespace kr4v
