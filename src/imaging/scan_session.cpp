/*
 * Prepares the parts of a ScanSession that the reader and the row converters share. The
 * constructor marks every slot of the three colour rings free. layOutLineStore points each
 * colour's slots into the raw-line store. allocateReferences creates the six 16-bit references
 * with pass-through contents.
 */
#include "imaging/scan_session.h"

#include <new>

#include "imaging/shading16.h"

namespace kr4v {

ScanSession::ScanSession() {
    // Relaxed stores are enough here because no other thread can reach the session while it is
    // being constructed.
    for (auto* ring : {&slotFreeRed, &slotFreeGreen, &slotFreeBlue}) {
        for (std::atomic<int32_t>& state : *ring) state.store(kSlotFree, std::memory_order_relaxed);
    }
}

void layOutLineStore(ScanSession& session, std::shared_ptr<uint8_t[]> store) {
    session.lineStore = std::move(store);
    uint8_t* base = session.lineStore.get();
    // The red slots come first, then green, then blue; 3 × 200 slots × 10240 bytes is exactly
    // kLineStoreBytes, 6,144,000. For example, green slot 5 at 16 bits starts at (200 + 5) × 10240
    // = 2,099,200.
    const size_t stride = session.sampleBits == 16 ? kSlotStride16 : kSlotStride8;
    for (size_t i = 0; i < kSlotsPerColour; ++i) {
        // A null store leaves every slot pointer null.
        session.planeSlotsRed[i] = base ? base + i * stride : nullptr;
        session.planeSlotsGreen[i] = base ? base + (kSlotsPerColour + i) * stride : nullptr;
        session.planeSlotsBlue[i] = base ? base + (2 * kSlotsPerColour + i) * stride : nullptr;
    }
}

bool allocateReferences(ScanSession& s) {
    for (auto* ref : {&s.whiteRefRed, &s.whiteRefGreen, &s.whiteRefBlue, &s.blackRefRed,
                      &s.blackRefGreen, &s.blackRefBlue}) {
        // That is 20,480 entries each, the same as kReferenceEntries. If one allocation fails, the
        // buffers already allocated stay in the session.
        ref->reset(new (std::nothrow) uint16_t[kReferenceBytes / 2]);
        if (!*ref) return false;
    }
    // Until shading replaces them the references pass every sample through,
    // as the 8-bit maps start as the identity.
    fillPassThroughReferences({s.whiteRefRed.get(), s.blackRefRed.get(), s.whiteRefGreen.get(),
                               s.blackRefGreen.get(), s.whiteRefBlue.get(), s.blackRefBlue.get()});
    return true;
}

}  // namespace kr4v
