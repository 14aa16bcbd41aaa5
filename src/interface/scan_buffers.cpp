#include "interface/scan_buffers.h"

#include <atomic>
#include <new>

#include "interface/scanner_state.h"

namespace kr4v {

namespace {

std::atomic<LineStoreAllocator> lineStoreAllocator{&allocateLineStore};

bool allocatePixelMaps(ScannerState& s) {
    std::unique_ptr<uint8_t[]> storage(new (std::nothrow) uint8_t[3 * kMapBankBytes]);
    if (!storage) return false;
    attachMapBank(s.pixelMapRed, storage.get());
    attachMapBank(s.pixelMapGreen, storage.get() + kMapBankBytes);
    attachMapBank(s.pixelMapBlue, storage.get() + 2 * kMapBankBytes);
    s.pixelMapStorage = std::move(storage);
    s.pixelMapsAllocated = 1;
    return true;
}

// Every scan starts from unshaded maps: entry j holds j.
void resetPixelMapsToIdentity(ScannerState& s) {
    resetToIdentity(s.pixelMapRed);
    resetToIdentity(s.pixelMapGreen);
    resetToIdentity(s.pixelMapBlue);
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
    lineStoreAllocator.store(allocator ? allocator : &allocateLineStore);
}

ScanSession* prepareScanSession(ScannerState& s) {
    // Allocate first, so a failure leaves every field as it was.
    std::shared_ptr<uint8_t[]> store = lineStoreAllocator.load()(kLineStoreBytes);
    if (!store) return nullptr;
    std::shared_ptr<ScanSession> session;
    try {
        session = std::make_shared<ScanSession>();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (!s.pixelMapsAllocated && !allocatePixelMaps(s)) return nullptr;
    resetPixelMapsToIdentity(s);
    session->sampleBits = s.sampleBits;
    layOutLineStore(*session, std::move(store));
    session->pixelMapRed = s.pixelMapRed.data();
    session->pixelMapGreen = s.pixelMapGreen.data();
    session->pixelMapBlue = s.pixelMapBlue.data();
    s.session = std::move(session);
    return s.session.get();
}

void releaseScanStore(ScannerState& s) {
    // A reader that could not be ended keeps its own hold on the session.
    s.session.reset();
}

void releaseScanBuffers(ScannerState& s) {
    releaseScanStore(s);
    if (s.gammaOwned) {
        s.gammaStorage.reset();
        s.gammaTable = nullptr;
        s.gammaOwned = 0;
    }
}

void releasePixelMaps(ScannerState& s) {
    s.pixelMapStorage.reset();
    for (PixelMapSet* set : {&s.pixelMapRed, &s.pixelMapGreen, &s.pixelMapBlue}) {
        set->fill(nullptr);
        set->bank = nullptr;
    }
    s.pixelMapsAllocated = 0;
}

}  // namespace kr4v
