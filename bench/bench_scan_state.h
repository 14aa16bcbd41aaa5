#pragma once
// ScannerState laid out for a scan as StartScan lays it out (identity pixel
// maps, the raw-line store and its colour rings, references 0 and 65535,
// every slot free), for the benchmarks of the image data path.

#include <algorithm>
#include <cstdint>

#include "imaging/line_slots.h"
#include "imaging/reader_activity.h"
#include "interface/scanner_state.h"

namespace kr4v::bench {

inline constexpr uint16_t kRowPixels = 5120;

// Bytes per output pixel of a scan mode; 0 for line art (one bit).
inline uint32_t outputBytesPerPixel(uint16_t mode) {
    switch (mode) {
        case 0: return 0;
        case 1: return 1;
        case 2: return 3;
        case 9: return 2;
        default: return 6;
    }
}

inline bool isColourMode(uint16_t mode) { return mode == 2 || mode == 10; }
inline bool isWideMode(uint16_t mode) { return mode == 9 || mode == 10; }

inline void prepareScanState(uint16_t mode, uint16_t pixels, uint16_t rows) {
    resetScannerState();
    ScannerState& s = scannerState;
    s.scanMode = mode;
    s.sampleBits = isWideMode(mode) ? 16 : 8;
    s.channelLayout = isColourMode(mode) ? 4 : 2;
    s.outputPixels = pixels;
    s.rawLinePixels = pixels;
    s.outputLines = rows;
    s.rawLineCount = rows;
    const uint32_t perPixel = outputBytesPerPixel(mode);
    s.rowBytes = perPixel == 0 ? pixels / 8u : pixels * perPixel;
    s.lineArtThreshold = 127;
    s.lineStore.reset(new uint8_t[kLineStoreBytes]());
    const uint32_t stride = s.sampleBits == 16 ? 10'240 : 5'120;
    for (uint32_t k = 0; k < kSlotsPerColour; ++k) {
        s.planeSlotsRed[k] = s.lineStore.get() + k * stride;
        s.planeSlotsGreen[k] = s.lineStore.get() + (kSlotsPerColour + k) * stride;
        s.planeSlotsBlue[k] = s.lineStore.get() + (2 * kSlotsPerColour + k) * stride;
    }
    s.pixelMapStorage.reset(new uint8_t[3u * kMapPixels * 256]);
    for (uint32_t i = 0; i < 3u * kMapPixels; ++i) {
        uint8_t* map = s.pixelMapStorage.get() + i * 256;
        for (uint32_t v = 0; v < 256; ++v) map[v] = static_cast<uint8_t>(v);
        if (i < kMapPixels) s.pixelMapRed[i] = map;
        else if (i < 2u * kMapPixels) s.pixelMapGreen[i - kMapPixels] = map;
        else s.pixelMapBlue[i - 2u * kMapPixels] = map;
    }
    s.pixelMapsAllocated = 1;
    for (auto* ref : {&s.whiteRefRed, &s.whiteRefGreen, &s.whiteRefBlue}) {
        ref->reset(new uint16_t[kMapPixels]);
        std::fill_n(ref->get(), kMapPixels, uint16_t{60000});
    }
    for (auto* ref : {&s.blackRefRed, &s.blackRefGreen, &s.blackRefBlue}) {
        ref->reset(new uint16_t[kMapPixels]);
        std::fill_n(ref->get(), kMapPixels, uint16_t{2000});
    }
    s.channelPosRed = 0;
    s.channelPosGreen = 1;
    s.channelPosBlue = 2;
    freeAllSlots();
    markReaderStarting();
}

}  // namespace kr4v::bench
