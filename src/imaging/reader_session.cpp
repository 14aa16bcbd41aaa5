#include "imaging/reader_session.h"

#include "commands/command_port.h"
#include "commands/start_data_command.h"
#include "imaging/line_slots.h"
#include "imaging/slot_wait.h"
#include "platform/clock.h"
#include "transport/direct_read.h"
#include "transport/read_ring.h"

namespace kr4v {

ReaderSession::ReaderSession(ScanSession& session) : session_(session) {
    session_.readerActive.store(1, std::memory_order_release);
    CommandPort port{session_.controlHandle, session_.deviceKind, nullptr, kMessagesOff, {}, {}};
    // A stopped scan stops asking a refusing scanner at once, instead of
    // holding its reader for the rest of the 30 s.
    session_.lastResult.store(startDataCommand(port, &session_.stopRequested), std::memory_order_relaxed);
}

ReaderSession::~ReaderSession() {
    if (ringOpen_) closeReadRing(session_.readRing);
    // Every slot state the reader will ever publish is stored by now; a
    // converter that reads 0 here and then finds its slot still free knows
    // the row will never come.
    publishWord(session_.readerActive, 0);
    wakeAllSlotWaiters(session_);
}

void ReaderSession::markFailed() { publishWord(session_.scanFailed, 1); }

bool ReaderSession::openStream(uint32_t totalBytes, uint32_t chunkBytes) {
    const int32_t opened = openReadRing(session_.readRing, totalBytes, chunkBytes, kRingBuffers,
                                        kSampleFormatBytes, 0);
    session_.lastResult.store(opened, std::memory_order_relaxed);
    ringOpen_ = opened != 0;
    if (!ringOpen_) markFailed();
    return ringOpen_;
}

bool ReaderSession::readLine(uint8_t* destination, uint32_t lineBytes) {
    ScanSession& s = session_;
    uint32_t delivered = 0;
    int32_t result = 0;
    if (s.directReadMode != 0) {
        result = readDirect(s.controlHandle, destination, lineBytes, &delivered,
                            s.readRing.readTimeoutMs);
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
