#pragma once
// ScannerState laid out for a scan as StartScan lays it out (identity pixel
// maps, the raw-line store and its colour rings, references 0 and 65535,
// every slot free), for the benchmarks of the image data path.

#include <algorithm>
#include <cstdint>

#include "imaging/line_slots.h"
#include "imaging/reader_activity.h"
#include "interface/scan_buffers.h"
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
    // The store, its rings and identity maps, as StartScan makes them.
    prepareScanBuffers();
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
