#include "interface/scan_buffers.h"

#include <new>

#include "interface/scanner_state.h"

namespace kr4v {

namespace {

LineStoreAllocator lineStoreAllocator = &allocateLineStore;

bool allocatePixelMaps() {
    constexpr size_t kSetBytes = size_t{kMapPixels} * kMapBytes;
    std::unique_ptr<uint8_t[]> storage(new (std::nothrow) uint8_t[3 * kSetBytes]);
    if (!storage) return false;
    for (size_t i = 0; i < kMapPixels; ++i) {
        scannerState.pixelMapRed[i] = storage.get() + i * kMapBytes;
        scannerState.pixelMapGreen[i] = storage.get() + kSetBytes + i * kMapBytes;
        scannerState.pixelMapBlue[i] = storage.get() + 2 * kSetBytes + i * kMapBytes;
    }
    scannerState.pixelMapStorage = std::move(storage);
    scannerState.pixelMapsAllocated = 1;
    return true;
}

// Every scan starts from unshaded maps: entry j holds j.
void resetPixelMapsToIdentity() {
    uint8_t* maps = scannerState.pixelMapStorage.get();
    for (size_t map = 0; map < 3 * size_t{kMapPixels}; ++map) {
        for (uint32_t j = 0; j < kMapBytes; ++j) maps[map * kMapBytes + j] = static_cast<uint8_t>(j);
    }
}

void layOutSlots(uint8_t* store) {
    const size_t stride = scannerState.sampleBits == 16 ? kSlotStride16 : kSlotStride8;
    for (size_t i = 0; i < kSlotsPerColour; ++i) {
        scannerState.planeSlotsRed[i] = store + i * stride;
        scannerState.planeSlotsGreen[i] = store + (kSlotsPerColour + i) * stride;
        scannerState.planeSlotsBlue[i] = store + (2 * kSlotsPerColour + i) * stride;
    }
}

std::unique_ptr<uint16_t[]> newReference() {
    return std::unique_ptr<uint16_t[]>(new (std::nothrow) uint16_t[kReferenceBytes / 2]());
}

}  // namespace

std::shared_ptr<uint8_t[]> allocateLineStore(size_t bytes) {
    // The shared_ptr releases the block itself if its own bookkeeping fails.
    try {
        return std::make_shared_for_overwrite<uint8_t[]>(bytes);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void setLineStoreAllocator(LineStoreAllocator allocator) {
    lineStoreAllocator = allocator ? allocator : &allocateLineStore;
}

uint8_t* prepareScanBuffers() {
    // Allocate first, so a failure leaves every field as it was.
    std::shared_ptr<uint8_t[]> store = lineStoreAllocator(kLineStoreBytes);
    if (!store) return nullptr;
    if (!scannerState.pixelMapsAllocated && !allocatePixelMaps()) return nullptr;
    resetPixelMapsToIdentity();
    scannerState.lineStore = std::move(store);
    layOutSlots(scannerState.lineStore.get());
    return scannerState.lineStore.get();
}

int32_t allocateReferences() {
    auto& s = scannerState;
    for (auto* ref : {&s.whiteRefRed, &s.whiteRefGreen, &s.whiteRefBlue, &s.blackRefRed,
                      &s.blackRefGreen, &s.blackRefBlue}) {
        *ref = newReference();
        if (!*ref) return 0;
    }
    return 1;
}

void releaseScanStore() {
    auto& s = scannerState;
    for (auto* ref : {&s.whiteRefRed, &s.whiteRefGreen, &s.whiteRefBlue, &s.blackRefRed,
                      &s.blackRefGreen, &s.blackRefBlue}) {
        ref->reset();
    }
    // A reader that could not be ended keeps its own reference to the store.
    s.lineStore.reset();
    s.planeSlotsRed.fill(nullptr);
    s.planeSlotsGreen.fill(nullptr);
    s.planeSlotsBlue.fill(nullptr);
}

void releaseScanBuffers() {
    releaseScanStore();
    auto& s = scannerState;
    if (s.gammaOwned) {
        s.gammaStorage.reset();
        s.gammaTable = nullptr;
        s.gammaOwned = 0;
    }
}

void releasePixelMaps() {
    auto& s = scannerState;
    s.pixelMapStorage.reset();
    s.pixelMapRed.fill(nullptr);
    s.pixelMapGreen.fill(nullptr);
    s.pixelMapBlue.fill(nullptr);
    s.pixelMapsAllocated = 0;
}

}  // namespace kr4v
