#pragma once
// The buffers a scan hands the data path, laid out as StartScan lays them
// out: identity pixel maps, the raw-line store with the three colour rings,
// every slot free, and helpers that park a raw line as the reader would.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "imaging/line_slots.h"
#include "interface/scan_buffers.h"
#include "interface/scanner_state.h"

namespace kr4v::testing {

// Scan modes and their geometry.
struct ModeShape {
    uint16_t mode;
    uint16_t sampleBits;
    uint32_t bytesPerPixel;  // output bytes per pixel; 0 = line art (one bit)
    bool colour;
};

inline constexpr ModeShape kLineArt{0, 8, 0, false};
inline constexpr ModeShape kGray8{1, 8, 1, false};
inline constexpr ModeShape kColor24{2, 8, 3, true};
inline constexpr ModeShape kGray16{9, 16, 2, false};
inline constexpr ModeShape kColor48{10, 16, 6, true};

class ScanBuffersTest : public ::testing::Test {
protected:
    ScanBuffersTest() { resetScannerState(); }
    ~ScanBuffersTest() override { resetScannerState(); }

    // Prepares a scan of `pixels` output pixels per row and `rows` rows.
    void prepareScan(const ModeShape& shape, uint16_t pixels, uint16_t rows) {
        resetScannerState();
        ScannerState& s = scannerState;
        s.scanMode = shape.mode;
        s.sampleBits = shape.sampleBits;
        s.outputPixels = pixels;
        s.rawLinePixels = pixels;
        s.outputLines = rows;
        s.rawLineCount = rows;
        s.rowBytes = shape.bytesPerPixel == 0 ? pixels / 8u : pixels * shape.bytesPerPixel;
        // The store, its rings and identity maps, as StartScan makes them.
        prepareScanBuffers();
        if (shape.sampleBits == 16) {
            for (auto* ref : {&s.whiteRefRed, &s.whiteRefGreen, &s.whiteRefBlue}) {
                ref->reset(new uint16_t[kMapPixels]);
                std::fill_n(ref->get(), kMapPixels, uint16_t{65535});
            }
            for (auto* ref : {&s.blackRefRed, &s.blackRefGreen, &s.blackRefBlue}) {
                ref->reset(new uint16_t[kMapPixels]());
            }
        }
        s.channelPosRed = 0;
        s.channelPosGreen = 1;
        s.channelPosBlue = 2;
        freeAllSlots();
        s.readerActive.store(1);
    }

    // Parks the bytes of one raw line in the single-channel ring.
    void parkMonoLine(uint32_t row, const std::vector<uint8_t>& line) {
        ScannerState& s = scannerState;
        const uint32_t k = slotOfRow(row);
        std::memcpy(s.lineStore.get() + k * line.size(), line.data(), line.size());
        setSlotState(s.slotFreeRed[k], kSlotHoldsLine);
    }

    // Parks the red, green and blue lines of one row.
    void parkColourLines(uint32_t row, const std::vector<uint8_t>& red,
                         const std::vector<uint8_t>& green, const std::vector<uint8_t>& blue) {
        ScannerState& s = scannerState;
        const uint32_t k = slotOfRow(row);
        std::memcpy(s.planeSlotsRed[k], red.data(), red.size());
        std::memcpy(s.planeSlotsGreen[k], green.data(), green.size());
        std::memcpy(s.planeSlotsBlue[k], blue.data(), blue.size());
        setSlotState(s.slotFreeRed[k], kSlotHoldsLine);
        setSlotState(s.slotFreeGreen[k], kSlotHoldsLine);
        setSlotState(s.slotFreeBlue[k], kSlotHoldsLine);
    }
};

// 16-bit samples as the pipe carries them, low byte first.
inline std::vector<uint8_t> wideLine(const std::vector<uint16_t>& samples) {
    std::vector<uint8_t> bytes;
    for (uint16_t v : samples) {
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
    return bytes;
}

}  // namespace kr4v::testing
