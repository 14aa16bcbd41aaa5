// Shading acquisition against the scripted scanner: which captures run, and
// what becomes of the maps and references. A 64-pixel window of 40 lines
// keeps the streams small.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "calibration/capture_fixture.h"
#include "imaging/shading16.h"
#include "imaging/shading8.h"

namespace kr4v {
namespace {

// One capture is kLines rows of three plane lines, one plane line per read, so it is kLines * 3
// reads.
constexpr uint32_t kPixels = 64;
constexpr uint32_t kLines = 40;

ShadingRequest shadingRequest(uint8_t transparency) {
    ShadingRequest r;
    r.startLine = 0;
    r.lineCount = kLines;
    r.resolutionX = r.resolutionY = 600;
    r.pixelCount = kPixels;
    r.transparency = transparency;
    return r;
}

// Per colour 5120 identity maps.
struct Maps {
    // Each colour holds all its 256-entry maps in one block, and sets[c][m] points at map m inside
    // it; every map starts as the identity, so a map that acquisition did not write still passes
    // identity().
    Maps() {
        for (int c = 0; c < 3; ++c) {
            storage[c] = std::make_unique<uint8_t[]>(size_t{kMapPixels} * 256);
            for (int m = 0; m < kMapPixels; ++m) {
                sets[c][static_cast<size_t>(m)] = storage[c].get() + size_t(m) * 256;
                for (int v = 0; v < 256; ++v) sets[c][static_cast<size_t>(m)][v] = static_cast<uint8_t>(v);
            }
        }
    }
    // True when map m of colour c still sends every value v to v.
    bool identity(int c, int m) const {
        for (int v = 0; v < 256; ++v)
            if (sets[c][static_cast<size_t>(m)][v] != v) return false;
        return true;
    }
    // storage owns the memory and sets only points into it; the move in "maps = Maps()" keeps
    // those pointers valid, since moving a unique_ptr keeps its heap block.
    std::unique_ptr<uint8_t[]> storage[3];
    PixelMapSet sets[3]{};
};

class Shading8Test : public testing::CaptureFixture {
protected:
    // 8-bit plane lines of one capture: `level` everywhere.
    static std::vector<uint8_t> capture(uint8_t level) {
        // kLines * 3 plane lines of kPixels bytes, each byte equal to level.
        return testing::planeLines(kLines * 3, kPixels, [=](uint32_t, uint32_t) { return level; });
    }
    // Captures are queued back to back in the order they are read: the first level feeds the white
    // capture, the second the dark one.
    void stream(std::initializer_list<uint8_t> levels) {
        std::vector<uint8_t> all;
        for (uint8_t l : levels) {
            const auto one = capture(l);
            all.insert(all.end(), one.begin(), one.end());
        }
        device.setStream(all);
    }
    // Counts whole captures from the reads the device logged so far; the log is not cleared
    // between cases, so tests take differences.
    size_t captures() const { return device.readLengths().size() / (kLines * 3); }
    int32_t acquire(uint8_t transparency) {
        return acquireShading8(port, calibration, shadingRequest(transparency), maps.sets[0], maps.sets[1], maps.sets[2]);
    }
    Maps maps;
};

// White 210 and dark 10: dark goes to 3, white to 255, and 110, halfway between them, to 129,
// halfway between 3 and 255. Map 64 lies past the 64-pixel window and is never written.
TEST_F(Shading8Test, WhiteAndDarkCapturesMakeBlackShadedMaps) {
    calibration.blackShading = 1;
    stream({210, 10});
    EXPECT_EQ(acquire(0), 1);
    EXPECT_EQ(captures(), 2u);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(maps.sets[c][0][10], 3);
        EXPECT_EQ(maps.sets[c][63][110], 129);
        EXPECT_EQ(maps.sets[c][63][210], 255);
        EXPECT_TRUE(maps.identity(c, 64)) << "positions past the line stay";
    }
    // Dark capture: lamp off, option bits 0, 1, 1.
    const auto windows = commands(0x20);
    // The white capture uses bits 001 with the dark flag clear; the dark capture uses bits 110
    // with it set.
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[0][20] & 0x07, 0b001);
    EXPECT_EQ(windows[0][21] & 0x01, 0);
    EXPECT_EQ(windows[1][20] & 0x07, 0b110);
    EXPECT_EQ(windows[1][21] & 0x01, 1);
}

TEST_F(Shading8Test, WhichCapturesRunAndWhichMethodBuildsTheMaps) {
    struct Case {
        const char* what;
        uint16_t blackShading, rawData;
        uint8_t transparency;
        size_t captures;
        int mapOf200;  // map[0][100], or -1 for the identity
    };
    const Case cases[] = {
        {"factor without black shading", 0, 0, 0, 1, 127},
        {"transparency never captures dark", 1, 0, 1, 1, 127},
        {"raw data keeps the identity", 1, 1, 0, 2, -1},
        {"raw data under the adapter", 0, 1, 1, 1, -1},
    };
    for (const Case& c : cases) {
        // Fresh identity maps and an empty command log for each case, so the window check sees
        // only this case's captures.
        maps = Maps();
        device.clearControlCalls();
        calibration.blackShading = c.blackShading;
        calibration.rawData = c.rawData;
        calibration.shadingFactor = 100;
        const size_t before = captures();
        // White at 200 with factor 100 sends 100 to 127, since 200 maps to 255.
        stream({200, 10});
        EXPECT_EQ(acquire(c.transparency), 1) << c.what;
        EXPECT_EQ(captures() - before, c.captures) << c.what;
        for (int col = 0; col < 3; ++col) {
            if (c.mapOf200 < 0) {
                EXPECT_TRUE(maps.identity(col, 0)) << c.what;
            } else {
                EXPECT_EQ(maps.sets[col][0][100], c.mapOf200) << c.what;
            }
        }
        if (c.transparency == 1) {
            // Under the adapter the single white capture uses bits 011.
            EXPECT_EQ(commands(0x20)[0][20] & 0x07, 0b011) << c.what;
        }
    }
}

TEST_F(Shading8Test, AShortCaptureLeavesTheMapsAlone) {
    calibration.blackShading = 1;
    stream({210, 10});
    // The sixth read of the dark capture comes back short, after the white capture completed.
    device.overrideRead(kLines * 3 + 5, {testing::ScriptedDevice::ReadOutcome::Short, 10});
    EXPECT_EQ(acquire(0), 0);
    // The failure is recorded in the calibration fields, and even the white data leaves every map
    // at the identity.
    EXPECT_EQ(calibration.captureOk, 0);
    for (int c = 0; c < 3; ++c) EXPECT_TRUE(maps.identity(c, 0));
}

class Shading16Test : public testing::CaptureFixture {
protected:
    // 16-bit plane lines: line k (arrival order; row k/3) holds sample
    // base + row in every position, rows in a scrambled order.
    static std::vector<uint8_t> capture(uint16_t base) {
        // Two bytes per position, low byte first. Because 17 and 40 share no factor, (row * 17) %
        // 40 puts each of base + 0 .. base + 39 in exactly one row, out of order.
        return testing::planeLines(kLines * 3, 2 * kPixels, [=](uint32_t k, uint32_t i) {
            const uint16_t sample = static_cast<uint16_t>(base + ((k / 3) * 17) % kLines);
            return static_cast<uint8_t>(i % 2 == 0 ? sample & 0xFF : sample >> 8);
        });
    }
    void stream(std::initializer_list<uint16_t> bases) {
        std::vector<uint8_t> all;
        for (uint16_t b : bases) {
            const auto one = capture(b);
            all.insert(all.end(), one.begin(), one.end());
        }
        device.setStream(all);
    }
    ReferenceArrays refs() {
        // White and black per colour in turn: store[2c] is white, store[2c + 1] black.
        return {store[0].data(), store[1].data(), store[2].data(), store[3].data(), store[4].data(), store[5].data()};
    }
    int32_t acquire(uint8_t transparency) {
        return acquireShading16(port, calibration, shadingRequest(transparency), 4, 16, refs());
    }
    // Filled with 7, so an entry that acquisition did not write can be told from one it did.
    std::vector<uint16_t> store[6] = {
        std::vector<uint16_t>(kReferenceEntries, 7), std::vector<uint16_t>(kReferenceEntries, 7),
        std::vector<uint16_t>(kReferenceEntries, 7), std::vector<uint16_t>(kReferenceEntries, 7),
        std::vector<uint16_t>(kReferenceEntries, 7), std::vector<uint16_t>(kReferenceEntries, 7)};
};

// Rows of 1000..1039 give white 1020 and rows of 200..239 give black 215, the same values as the
// SixteenBitReferences test; entry 64, past the window, is set to the pass-through pair 65535 and
// 0 instead of keeping 7.
TEST_F(Shading16Test, ReferencesAreTrimmedMeansOfEachPosition) {
    calibration.blackShading = 1;
    stream({1000, 200});
    EXPECT_EQ(acquire(0), 1);
    for (int c = 0; c < 3; ++c) {
        const std::vector<uint16_t>& white = store[2 * c];
        const std::vector<uint16_t>& black = store[2 * c + 1];
        EXPECT_EQ(white[0], 1020) << c;
        EXPECT_EQ(white[63], 1020) << c;
        EXPECT_EQ(black[0], 215) << c;
        EXPECT_EQ(black[63], 215) << c;
        EXPECT_EQ(white[64], 65535) << c;
        EXPECT_EQ(black[64], 0) << c;
    }
    // Both captures: 16-bit samples, scan form; white bits 1,1,0, dark 1,1,1.
    const auto windows = commands(0x20);
    ASSERT_EQ(windows.size(), 2u);
    // White uses bits 011, dark 111 with the dark flag set; each capture ends with its own stop
    // block.
    EXPECT_EQ(windows[0][20] & 0x07, 0b011);
    EXPECT_EQ(windows[1][20] & 0x07, 0b111);
    EXPECT_EQ(windows[1][21] & 0x01, 1);
    EXPECT_EQ(stopBlocks(), 2u);
}

// Raw data still runs both captures, while no black shading and transparency run only the white
// one; in each case every entry ends as the pass-through pair.
TEST_F(Shading16Test, WithoutComputedReferencesEveryEntryPassesSamplesThrough) {
    struct Case {
        const char* what;
        uint16_t blackShading, rawData;
        uint8_t transparency;
        size_t windows;
    };
    const Case cases[] = {
        {"raw data", 1, 1, 0, 2},
        {"no black shading", 0, 0, 0, 1},
        {"transparency", 1, 0, 1, 1},
    };
    for (const Case& c : cases) {
        device.clearControlCalls();
        // Back to 7 so each case must write the references itself.
        for (auto& s : store) s.assign(kReferenceEntries, 7);
        calibration.blackShading = c.blackShading;
        calibration.rawData = c.rawData;
        stream({1000, 200});
        EXPECT_EQ(acquire(c.transparency), 1) << c.what;
        EXPECT_EQ(commands(0x20).size(), c.windows) << c.what;
        for (int c2 = 0; c2 < 3; ++c2) {
            EXPECT_EQ(store[2 * c2][0], 65535) << c.what;
            EXPECT_EQ(store[2 * c2 + 1][100], 0) << c.what;
        }
    }
}

TEST_F(Shading16Test, ACaptureThatDoesNotStartWritesNoReference) {
    calibration.blackShading = 1;
    stream({1000, 200});
    // With no command answered, no capture starts, nothing is read and every reference keeps 7.
    device.setResponder([](const testing::ScriptedDevice::ControlCall&, testing::ScriptedDevice::Frame&) {
        return false;  // no command is answered
    });
    EXPECT_EQ(acquire(0), 0);
    EXPECT_TRUE(device.readLengths().empty());
    for (const auto& s : store) EXPECT_EQ(s[0], 7);
}

TEST_F(Shading16Test, AShortCaptureWritesNoReference) {
    calibration.blackShading = 1;
    stream({1000, 200});
    // The second read of the white capture fails, so no reference is written, not even the
    // pass-through values.
    device.overrideRead(1, {testing::ScriptedDevice::ReadOutcome::Fail, 0});
    EXPECT_EQ(acquire(0), 0);
    EXPECT_EQ(calibration.captureOk, 0);
    for (const auto& s : store) EXPECT_EQ(s[0], 7);
}

}  // namespace
}  // namespace kr4v
