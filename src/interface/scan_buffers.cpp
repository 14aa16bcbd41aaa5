#include "interface/scan_buffers.h"

#include <atomic>
#include <new>

#include "interface/scanner_state.h"

namespace kr4v {

namespace {

std::atomic<LineStoreAllocator> lineStoreAllocator{&allocateLineStore};

bool allocatePixelMaps(ScannerState& s) {
    constexpr size_t kSetBytes = size_t{kMapPixels} * kMapBytes;
    std::unique_ptr<uint8_t[]> storage(new (std::nothrow) uint8_t[3 * kSetBytes]);
    if (!storage) return false;
    for (size_t i = 0; i < kMapPixels; ++i) {
        s.pixelMapRed[i] = storage.get() + i * kMapBytes;
        s.pixelMapGreen[i] = storage.get() + kSetBytes + i * kMapBytes;
        s.pixelMapBlue[i] = storage.get() + 2 * kSetBytes + i * kMapBytes;
    }
    s.pixelMapStorage = std::move(storage);
    s.pixelMapsAllocated = 1;
    return true;
}

// Every scan starts from unshaded maps: entry j holds j.
void resetPixelMapsToIdentity(ScannerState& s) {
    uint8_t* maps = s.pixelMapStorage.get();
    for (size_t map = 0; map < 3 * size_t{kMapPixels}; ++map) {
        for (uint32_t j = 0; j < kMapBytes; ++j) maps[map * kMapBytes + j] = static_cast<uint8_t>(j);
    }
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
    s.pixelMapRed.fill(nullptr);
    s.pixelMapGreen.fill(nullptr);
    s.pixelMapBlue.fill(nullptr);
    s.pixelMapsAllocated = 0;
}

}  // namespace kr4v
