#pragma once
// A scan session laid out as StartScan lays it out: identity pixel maps, the
// raw-line store with the three colour rings, every slot free, a reader on
// its way, and helpers that park a raw line as the reader would.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "imaging/line_slots.h"
#include "imaging/scan_session.h"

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

// Identity 8-bit shading maps of every pixel position, per colour.
struct IdentityMaps {
    IdentityMaps() {
        storage = std::make_unique<uint8_t[]>(3 * size_t{kMapPixels} * kMapBytes);
        for (size_t c = 0; c < 3; ++c) {
            for (size_t i = 0; i < kMapPixels; ++i) {
                uint8_t* map = storage.get() + (c * kMapPixels + i) * kMapBytes;
                for (uint32_t v = 0; v < kMapBytes; ++v) map[v] = static_cast<uint8_t>(v);
                sets[c][i] = map;
            }
        }
    }
    std::unique_ptr<uint8_t[]> storage;
    PixelMapSet sets[3]{};
};

class ScanBuffersTest : public ::testing::Test {
protected:
    // The session of the scan under test.
    ScanSession& scan() { return *session_; }

    // Prepares a scan of `pixels` output pixels per row and `rows` rows.
    void prepareScan(const ModeShape& shape, uint16_t pixels, uint16_t rows) {
        session_ = std::make_shared<ScanSession>();
        ScanSession& s = *session_;
        s.scanMode = shape.mode;
        s.sampleBits = shape.sampleBits;
        s.outputPixels = pixels;
        s.rawLinePixels = pixels;
        s.outputLines = rows;
        s.rawLineCount = rows;
        s.rowBytes = shape.bytesPerPixel == 0 ? pixels / 8u : pixels * shape.bytesPerPixel;
        // The store and its rings, as StartScan makes them.
        layOutLineStore(s, std::make_shared_for_overwrite<uint8_t[]>(kLineStoreBytes));
        maps_ = std::make_unique<IdentityMaps>();
        s.pixelMapRed = maps_->sets[0].data();
        s.pixelMapGreen = maps_->sets[1].data();
        s.pixelMapBlue = maps_->sets[2].data();
        if (shape.sampleBits == 16) {
            EXPECT_TRUE(allocateReferences(s));
        }
        s.readerActive.store(1);
    }

    // Parks the bytes of one raw line in the single-channel ring.
    void parkMonoLine(uint32_t row, const std::vector<uint8_t>& line) {
        ScanSession& s = scan();
        const uint32_t k = slotOfRow(row);
        std::memcpy(s.lineStore.get() + k * line.size(), line.data(), line.size());
        setSlotState(s.slotFreeRed[k], kSlotHoldsLine);
    }

    // Parks the red, green and blue lines of one row.
    void parkColourLines(uint32_t row, const std::vector<uint8_t>& red,
                         const std::vector<uint8_t>& green, const std::vector<uint8_t>& blue) {
        ScanSession& s = scan();
        const uint32_t k = slotOfRow(row);
        std::memcpy(s.planeSlotsRed[k], red.data(), red.size());
        std::memcpy(s.planeSlotsGreen[k], green.data(), green.size());
        std::memcpy(s.planeSlotsBlue[k], blue.data(), blue.size());
        setSlotState(s.slotFreeRed[k], kSlotHoldsLine);
        setSlotState(s.slotFreeGreen[k], kSlotHoldsLine);
        setSlotState(s.slotFreeBlue[k], kSlotHoldsLine);
    }

private:
    std::shared_ptr<ScanSession> session_;
    std::unique_ptr<IdentityMaps> maps_;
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
