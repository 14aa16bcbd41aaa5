/*
 * Reads the raw lines of a colour scan into the three colour rings. runColorReader sizes a line
 * from sampleBits and rawLinePixels and refuses a geometry that does not fit a slot. It opens the
 * stream for three lines per raw row, then takes lineOrder entry by entry. For each entry it waits
 * until the colour's slot for that row is free, reads the line into it and marks it as holding a
 * line. The ReaderSession it holds sets readerActive on construction and clears it on return,
 * which tells waiting converters when no more lines will come.
 */
#include "imaging/color_reader.h"

#include "commands/line_order.h"
#include "imaging/line_slots.h"
#include "imaging/reader_session.h"

namespace kr4v {

namespace {

// One colour ring: its slot pointers and states.
struct ColourRing {
    std::array<uint8_t*, kSlotsPerColour>* slots;
    std::array<std::atomic<int32_t>, kSlotsPerColour>* states;
};

// The ring of a colour code; null slots for code 0 (no line).
ColourRing ringOf(ScanSession& s, uint8_t colour) {
    switch (colour) {
        case kRedLine: return {&s.planeSlotsRed, &s.slotFreeRed};
        case kGreenLine: return {&s.planeSlotsGreen, &s.slotFreeGreen};
        case kBlueLine: return {&s.planeSlotsBlue, &s.slotFreeBlue};
        default: return {nullptr, nullptr};
    }
}

// A colour slot holds one line of at most 5120 samples, and the line order
// table must describe every line read.
bool colourLinesFit(const ScanSession& s, uint32_t lineBytes, uint32_t sampleBytes,
                    uint32_t lines) {
    return lineBytes != 0 && lineBytes <= kSlotSamples * sampleBytes &&
           lines <= s.lineOrder.size() && s.lineStore != nullptr;
}

}  // namespace

int32_t runColorReader(ScanSession& s) {
    ReaderSession session(s);
    const bool wide = s.sampleBits == 16;
    // Only writes wideSamples when it differs from the width found in sampleBits.
    if (s.wideSamples != (wide ? 1 : 0)) s.wideSamples = wide ? 1 : 0;
    const uint32_t sampleBytes = wide ? 2u : 1u;
    const uint32_t lineBytes = sampleBytes * s.rawLinePixels;
    const uint32_t lines = 3u * s.rawLineCount;
    if (!colourLinesFit(s, lineBytes, sampleBytes, lines)) {
        session.refuseGeometry();
        return kReaderDone;
    }
    if (!session.openStream(lineBytes * lines, wide ? kColourChunk16 : kColourChunk8)) {
        return kReaderDone;
    }
    for (uint32_t i = 0; i < lines; ++i) {
        // Entry i names the colour and the image row of the i-th line of the stream.
        const LineEntry entry = decodeLineEntry(s.lineOrder.data(), i);
        if (s.stopRequested.load(std::memory_order_acquire) == 1) return kReaderDone;
        const ColourRing ring = ringOf(s, entry.colour);
        // A code with no ring is skipped, and no bytes are read for that entry.
        if (ring.slots == nullptr) continue;
        const uint32_t k = slotOfRow(entry.row);
        std::atomic<int32_t>& state = (*ring.states)[k];
        // needReader is false because this thread is the reader, so NoReader never comes back and
        // default covers Ready.
        switch (waitForSlots(s, {&state}, kSlotHoldsLine, false)) {
            case SlotWait::Stopped: return kReaderDone;
            case SlotWait::Failed: return kReaderSawFailure;
            default: break;
        }
        if (!session.readLine((*ring.slots)[k], lineBytes)) return kReaderSawFailure;
        // Published only after the whole line is in the slot, so the converter's acquire load sees
        // every byte.
        setSlotState(state, kSlotHoldsLine);
    }
    return kReaderDone;
}

void colorReader(ScanSession& session) { runColorReader(session); }

}  // namespace kr4v
