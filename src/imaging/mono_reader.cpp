/*
 * Reads the raw lines of a single-channel scan into the ring in lineStore. runMonoReader sizes a
 * line from sampleBits and refuses a geometry that would not fit one chunk or the 200-slot store.
 * It opens the stream for rawLineCount lines. Then, row by row, it waits for the row's slot to be
 * free, reads the line there and marks the slot as holding a line.
 */
#include "imaging/mono_reader.h"

#include "imaging/line_slots.h"
#include "imaging/reader_session.h"

namespace kr4v {

namespace {

// The single-channel ring must hold 200 lines and every line must fit one
// chunk of the read ring.
bool monoLineFits(const ScanSession& s, uint32_t lineBytes, uint32_t chunkBytes) {
    return lineBytes != 0 && lineBytes <= chunkBytes &&
           lineBytes * kSlotsPerColour <= kLineStoreBytes && s.lineStore != nullptr;
}

}  // namespace

int32_t runMonoReader(ScanSession& s) {
    ReaderSession session(s);
    const bool wide = s.sampleBits == 16;
    // Unlike the colour reader, an 8-bit scan leaves wideSamples as it is.
    if (wide && s.wideSamples != 1) s.wideSamples = 1;
    const uint32_t lineBytes = (wide ? 2u : 1u) * s.rawLinePixels;
    // 8-bit lines are read one chunk each; 16-bit lines use the fixed kMonoChunk16.
    const uint32_t chunkBytes = wide ? kMonoChunk16 : lineBytes;
    if (!monoLineFits(s, lineBytes, chunkBytes)) {
        session.refuseGeometry();
        return kReaderDone;
    }
    const uint32_t lines = s.rawLineCount;
    if (!session.openStream(lines * lineBytes, chunkBytes)) return kReaderDone;
    for (uint32_t r = 0; r < lines; ++r) {
        if (s.stopRequested.load(std::memory_order_acquire) == 1) return kReaderDone;
        std::atomic<int32_t>& state = s.slotFreeRed[slotOfRow(r)];
        switch (waitForSlots(s, {&state}, kSlotHoldsLine, false)) {
            case SlotWait::Stopped: return kReaderDone;
            case SlotWait::Failed: return kReaderSawFailure;
            default: break;
        }
        // Row r goes to slot r mod 200, so with 1000-byte lines row 205 lands at byte 5000.
        uint8_t* slot = s.lineStore.get() + slotOfRow(r) * lineBytes;
        if (!session.readLine(slot, lineBytes)) return kReaderSawFailure;
        setSlotState(state, kSlotHoldsLine);
    }
    return kReaderDone;
}

void monoReader(ScanSession& session) { runMonoReader(session); }

}  // namespace kr4v
