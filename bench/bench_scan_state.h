#pragma once
// A scan session laid out as StartScan lays it out (identity pixel maps, the
// raw-line store and its colour rings, references 2000 and 60000, every slot
// free, a reader on its way), for the benchmarks of the image data path.

#include <algorithm>
#include <cstdint>
#include <memory>

#include "imaging/line_slots.h"
#include "imaging/scan_session.h"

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

// A session and the identity maps it converts through.
struct BenchScan {
    std::shared_ptr<ScanSession> session = std::make_shared<ScanSession>();
    std::unique_ptr<uint8_t[]> mapStorage;
    PixelMapSet maps[3]{};
    ScanSession& operator*() { return *session; }
};

inline std::unique_ptr<BenchScan> prepareScanState(uint16_t mode, uint16_t pixels, uint16_t rows) {
    auto scan = std::make_unique<BenchScan>();
    ScanSession& s = *scan->session;
    s.scanMode = mode;
    s.sampleBits = isWideMode(mode) ? 16 : 8;
    s.outputPixels = pixels;
    s.rawLinePixels = pixels;
    s.outputLines = rows;
    s.rawLineCount = rows;
    const uint32_t perPixel = outputBytesPerPixel(mode);
    s.rowBytes = perPixel == 0 ? pixels / 8u : pixels * perPixel;
    s.lineArtThreshold = 127;
    layOutLineStore(s, std::make_shared_for_overwrite<uint8_t[]>(kLineStoreBytes));
    scan->mapStorage = std::make_unique<uint8_t[]>(3 * size_t{kMapPixels} * kMapBytes);
    for (size_t c = 0; c < 3; ++c) {
        for (size_t i = 0; i < kMapPixels; ++i) {
            uint8_t* map = scan->mapStorage.get() + (c * kMapPixels + i) * kMapBytes;
            for (uint32_t v = 0; v < kMapBytes; ++v) map[v] = static_cast<uint8_t>(v);
            scan->maps[c][i] = map;
        }
    }
    s.pixelMapRed = scan->maps[0].data();
    s.pixelMapGreen = scan->maps[1].data();
    s.pixelMapBlue = scan->maps[2].data();
    for (auto* ref : {&s.whiteRefRed, &s.whiteRefGreen, &s.whiteRefBlue}) {
        ref->reset(new uint16_t[kMapPixels]);
        std::fill_n(ref->get(), kMapPixels, uint16_t{60000});
    }
    for (auto* ref : {&s.blackRefRed, &s.blackRefGreen, &s.blackRefBlue}) {
        ref->reset(new uint16_t[kMapPixels]);
        std::fill_n(ref->get(), kMapPixels, uint16_t{2000});
    }
    s.readerActive.store(1);
    return scan;
}

}  // namespace kr4v::bench
