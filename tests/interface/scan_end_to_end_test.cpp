// Whole scans through the exports on the virtual scanner: every mode, a
// uniform grey document that shading makes flat, a replug between scans,
// buffer release on every path, and many scans in one process.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "interface/scan_buffers.h"
#include "support/default_scanner.h"
#include "kr4vspi/kr4v_host.h"
#include "kr4vspi/kr4v_virtual.h"
#include "kr4vspi/kr4vspi.h"
#include "platform/clock.h"
#include "support/fake_clock.h"
#include "support/virtual_scanner.h"

namespace kr4v::testing {
namespace {

struct Window {
    uint16_t left, top, right, bottom;
};

struct ScanResult {
    int32_t setResult = -1, startResult = -1, stopResult = -1;
    uint16_t readStatus = 0xFFFF;
    ParameterReport report{};
    std::vector<uint8_t> image;
    uint32_t rows = 0;
};

class EndToEndTest : public ::testing::Test {
protected:
    EndToEndTest() {
        resetDefaultScanner();
        kr4v_set_system_folder(KR4V_BUILD_SYSTEM_FOLDER);
    }
    ~EndToEndTest() override {
        kr4v_close();
        resetDefaultScanner();
        kr4v_set_system_folder(nullptr);
        setLineStoreAllocator(nullptr);
    }

    static ScanResult scan(uint16_t mode, uint16_t dpi, Window w, uint16_t rowsPerCall = 64,
                           uint8_t lightSource = 0) {
        ScanResult r;
        ScanParameters p{};
        p.left = w.left;
        p.top = w.top;
        p.right = w.right;
        p.bottom = w.bottom;
        p.resolution = dpi;
        p.scanMode = mode;
        p.lineArtThreshold = 128;
        p.lightSource = lightSource;
        r.setResult = SetParameters(&p);
        GetParameters(&r.report);
        StartScanRecord start{0, nullptr};
        r.startResult = StartScan(&start);
        EXPECT_EQ(+start.status, statusScanStarted);
        if (r.startResult == 1) {
            r.image.resize(size_t{r.report.rowBytes} * r.report.outputLines);
            r.readStatus = statusOk;
            while (r.rows < r.report.outputLines && r.readStatus == statusOk) {
                const auto want = static_cast<uint16_t>(std::min<uint32_t>(rowsPerCall, r.report.outputLines - r.rows));
                ReadDataRecord read{0, 0, want, 0, r.image.data() + size_t{r.rows} * r.report.rowBytes};
                ReadScannedData(&read);
                r.readStatus = read.status;
                r.rows += read.rowsDelivered;
            }
        }
        StatusRecord stop{};
        r.stopResult = StopScan(&stop);
        return r;
    }

    kr4v::testing::ScopedFakeClock fakeClock;
};

struct ModeCase {
    const char* name;
    uint16_t mode, dpi;
    uint32_t bytesPerPixelTimes8;
};

class ModeScanTest : public EndToEndTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ModeScanTest, EveryRowArrivesAndTheBuffersGo) {
    const ModeCase& c = GetParam();
    VirtualScanner scanner("");
    ASSERT_TRUE(scanner.attached());
    ASSERT_EQ(kr4v_open(), 1);
    // Across the chart's grey steps, from light to dark.
    const ScanResult r = scan(c.mode, c.dpi, {300, 300, 1800, 450});
    EXPECT_EQ(r.setResult, 1);
    ASSERT_EQ(r.startResult, 1);
    EXPECT_EQ(r.readStatus, statusOk);
    EXPECT_EQ(r.rows, +r.report.outputLines);
    uint32_t pixels = 1500u * r.report.xResolution / 300;
    if (c.mode == 0) pixels = (pixels + 7) / 8 * 8;
    EXPECT_EQ(+r.report.rowBytes, pixels * c.bytesPerPixelTimes8 / 8);
    EXPECT_EQ(r.stopResult, 1);
    EXPECT_EQ(defaultState().session, nullptr);
    EXPECT_FALSE(defaultState().readerThread.started());
    // The chart is not blank: the image holds more than one value.
    const auto [lo, hi] = std::minmax_element(r.image.begin(), r.image.end());
    EXPECT_LT(*lo, *hi);
}

INSTANTIATE_TEST_SUITE_P(Modes, ModeScanTest,
                         ::testing::Values(ModeCase{"LineArt", 0, 150, 1}, ModeCase{"Grey8", 1, 150, 8},
                                           ModeCase{"Colour24", 2, 150, 24}, ModeCase{"Grey16", 9, 75, 16},
                                           ModeCase{"Colour48", 10, 75, 48}, ModeCase{"Grey1200", 1, 1200, 8}),
                         [](const auto& info) { return std::string(info.param.name); });

// Shading flattens the sensor's own unevenness (response ripple, per-pixel
// gain and dark scatter): a uniform document comes out flat across each row.
// The sensor's random noise is switched off, so what is left is the shading
// residual and the gamma dither.
TEST_F(EndToEndTest, UniformGreyIsFlatAfterShading) {
    VirtualScanner scanner("document=grey:0.5,noise=0");
    ASSERT_EQ(kr4v_open(), 1);
    for (uint16_t mode : {uint16_t{1}, uint16_t{2}}) {
        const ScanResult r = scan(mode, 150, {300, 300, 1500, 400});
        ASSERT_EQ(r.startResult, 1) << mode;
        ASSERT_EQ(r.rows, +r.report.outputLines);
        int worst = 0;
        for (uint32_t row = 0; row < r.rows; ++row) {
            const uint8_t* begin = r.image.data() + size_t{row} * r.report.rowBytes;
            const uint8_t* end = begin + r.report.rowBytes;
            const double mean = std::accumulate(begin, end, 0.0) / r.report.rowBytes;
            const auto [lo, hi] = std::minmax_element(begin, end);
            EXPECT_GE(*lo, mean - 3) << "mode " << mode << " row " << row;
            EXPECT_LE(*hi, mean + 3) << "mode " << mode << " row " << row;
            worst = std::max({worst, int(mean - *lo + 0.999), int(*hi - mean + 0.999)});
        }
        std::printf("mode %u: widest deviation from the row mean %d\n", mode, worst);
    }
}

// The same in the 16-bit modes, whose shading is the per-pixel white and
// black references: within three 8-bit levels (3 x 257) of the row mean.
TEST_F(EndToEndTest, UniformGreyIsFlatAfterShading16) {
    VirtualScanner scanner("document=grey:0.5,noise=0");
    ASSERT_EQ(kr4v_open(), 1);
    for (uint16_t mode : {uint16_t{9}, uint16_t{10}}) {
        const ScanResult r = scan(mode, 150, {300, 300, 1500, 400});
        ASSERT_EQ(r.startResult, 1) << mode;
        ASSERT_EQ(r.rows, +r.report.outputLines);
        const uint32_t samples = r.report.rowBytes / 2;
        for (uint32_t row = 0; row < r.rows; ++row) {
            std::vector<uint32_t> values(samples);
            const uint8_t* line = r.image.data() + size_t{row} * r.report.rowBytes;
            for (uint32_t i = 0; i < samples; ++i) values[i] = line[2 * i] | (line[2 * i + 1] << 8);
            const double mean = std::accumulate(values.begin(), values.end(), 0.0) / samples;
            const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
            EXPECT_GE(*lo, mean - 3 * 257) << "mode " << mode << " row " << row;
            EXPECT_LE(*hi, mean + 3 * 257) << "mode " << mode << " row " << row;
            EXPECT_GT(mean, 10000) << "a grey document, not black";
        }
    }
}

// Where the chart's corner marks land. A window around each mark is scanned
// in grey; the centre of the mark's dark pixels must sit within one output
// pixel of (x, y) mm x dpi / 25.4, counted from the window's own corner.
struct MarkCase {
    uint16_t dpi;           // asked; 1200 scans 600 across and 1200 down
    double markX, markY;    // mark centre on the glass, mm
};

class RegistrationTest : public EndToEndTest, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(RegistrationTest, CornerMarkLandsWithinOnePixel) {
    const MarkCase c = GetParam();
    VirtualScanner scanner("document=chart");
    ASSERT_TRUE(scanner.attached());
    ASSERT_EQ(kr4v_open(), 1);
    // 10 x 10 mm around the mark (inside the glass, off its dark frame), in
    // 1/300 inch.
    const auto to300 = [](double mm) { return static_cast<uint16_t>(mm * 300 / 25.4); };
    const Window w{to300(c.markX - 5), to300(c.markY - 5), to300(c.markX + 5), to300(c.markY + 5)};
    const ScanResult r = scan(1, c.dpi, w, 200);
    ASSERT_EQ(r.startResult, 1);
    ASSERT_EQ(r.rows, +r.report.outputLines);

    double sumX = 0, sumY = 0, count = 0;
    for (uint32_t row = 0; row < r.rows; ++row) {
        for (uint32_t col = 0; col < r.report.rowBytes; ++col) {
            if (r.image[size_t{row} * r.report.rowBytes + col] < 64) {
                sumX += col + 0.5;
                sumY += row + 0.5;
                ++count;
            }
        }
    }
    ASSERT_GT(count, 0) << "no mark in the window";
    const double xDpi = r.report.xResolution, yDpi = r.report.yResolution;
    const double expectX = (c.markX - w.left * 25.4 / 300) * xDpi / 25.4;
    const double expectY = (c.markY - w.top * 25.4 / 300) * yDpi / 25.4;
    EXPECT_NEAR(sumX / count, expectX, 1.0) << c.dpi << " dpi";
    EXPECT_NEAR(sumY / count, expectY, 1.0) << c.dpi << " dpi";
}

INSTANTIATE_TEST_SUITE_P(
    Resolutions, RegistrationTest,
    ::testing::Values(MarkCase{75, 8, 8}, MarkCase{150, 8, 8}, MarkCase{300, 8, 8},
                      MarkCase{600, 8, 8}, MarkCase{1200, 8, 8}, MarkCase{75, 208, 289},
                      MarkCase{300, 208, 289}, MarkCase{600, 208, 289}, MarkCase{1200, 208, 289}),
    [](const ::testing::TestParamInfo<MarkCase>& info) {
        return std::to_string(info.param.dpi) + "dpi_at_" + std::to_string(int(info.param.markX)) + "_" +
               std::to_string(int(info.param.markY)) + "mm";
    });

// Widest distance of a sample from its row's mean, over all rows.
int widestDeviation(const ScanResult& r) {
    int worst = 0;
    for (uint32_t row = 0; row < r.rows; ++row) {
        const uint8_t* begin = r.image.data() + size_t{row} * r.report.rowBytes;
        const uint8_t* end = begin + r.report.rowBytes;
        const double mean = std::accumulate(begin, end, 0.0) / r.report.rowBytes;
        const auto [lo, hi] = std::minmax_element(begin, end);
        worst = std::max({worst, int(mean - *lo + 0.999), int(*hi - mean + 0.999)});
    }
    return worst;
}

// The service switch of request 30: 1 leaves the maps unshaded, so the
// sensor's ripple shows; 2 keeps shading and starts the window at the
// calibration position, whose strip comes out flat.
TEST_F(EndToEndTest, SkipShadingSwitch) {
    VirtualScanner scanner("document=grey:0.5,noise=0");
    ASSERT_EQ(kr4v_open(), 1);
    uint16_t skip = 1;
    TestEntry(30, &skip);
    const ScanResult unshaded = scan(1, 150, {300, 300, 1500, 400});
    ASSERT_EQ(+unshaded.rows, +unshaded.report.outputLines);
    EXPECT_GT(widestDeviation(unshaded), 3);

    skip = 2;
    TestEntry(30, &skip);
    const ScanResult shaded = scan(1, 150, {300, 300, 1500, 400});
    ASSERT_EQ(+shaded.rows, +shaded.report.outputLines);
    EXPECT_LE(widestDeviation(shaded), 3);
}

// Without shading the 16-bit modes pass the samples through as the 8-bit
// maps do: a mid grey comes out as the sensor's own grey levels, not as
// black and full scale.
TEST_F(EndToEndTest, SkipShadingInSixteenBitModesPassesSamplesThrough) {
    VirtualScanner scanner("document=grey:0.5,noise=0");
    ASSERT_EQ(kr4v_open(), 1);
    uint16_t skip = 1;
    TestEntry(30, &skip);
    for (uint16_t mode : {uint16_t{9}, uint16_t{10}}) {
        const ScanResult r = scan(mode, 75, {300, 300, 1500, 400});
        ASSERT_EQ(+r.rows, +r.report.outputLines) << mode;
        std::vector<uint16_t> samples(r.image.size() / 2);
        for (size_t i = 0; i < samples.size(); ++i) samples[i] = uint16_t(r.image[2 * i] | (r.image[2 * i + 1] << 8));
        const auto [lo, hi] = std::minmax_element(samples.begin(), samples.end());
        EXPECT_GT(*lo, 1000) << mode;
        EXPECT_LT(*hi, 65535) << mode;
        EXPECT_LT(*lo, *hi) << mode;
    }
}

// An adapter scan at the window origin, where the adapter move distance
// comes out negative and is clamped to 0, delivers every row.
TEST_F(EndToEndTest, TransparencyAdapterScan) {
    VirtualScanner scanner("");
    ASSERT_EQ(kr4v_open(), 1);
    const ScanResult r = scan(2, 150, {0, 0, 300, 300}, 64, 1);
    ASSERT_EQ(r.startResult, 1);
    EXPECT_EQ(defaultState().transparencyAdapter, 1);
    EXPECT_EQ(r.readStatus, statusOk);
    EXPECT_EQ(r.rows, +r.report.outputLines);
}

TEST_F(EndToEndTest, ReplugBetweenScansReloadsTheFirmware) {
    auto scanner = std::make_unique<VirtualScanner>("");
    ASSERT_EQ(kr4v_open(), 1);
    EXPECT_EQ(scan(1, 150, {300, 300, 600, 400}).readStatus, statusOk);

    scanner.reset();  // unplugged: the new scanner has no firmware
    scanner = std::make_unique<VirtualScanner>("");
    const ScanResult r = scan(1, 150, {300, 300, 600, 400});
    EXPECT_EQ(r.setResult, 1);
    ASSERT_EQ(r.startResult, 1);
    EXPECT_EQ(r.readStatus, statusOk);
    EXPECT_EQ(r.rows, +r.report.outputLines);
}

TEST_F(EndToEndTest, BuffersAreReleasedOnEveryPath) {
    VirtualScanner scanner("");
    ASSERT_EQ(kr4v_open(), 1);

    // The raw-line store cannot be had: StartScan fails and changes nothing.
    setLineStoreAllocator([](size_t) { return std::shared_ptr<uint8_t[]>(); });
    ScanParameters p{0, 300, 300, 600, 400, 150, 1, 128, 0, 0, nullptr};
    ASSERT_EQ(SetParameters(&p), 1);
    const uint16_t mapsBefore = defaultState().pixelMapsAllocated;
    StartScanRecord start{0, nullptr};
    EXPECT_EQ(StartScan(&start), 0);
    EXPECT_EQ(+start.status, statusScanStarted);
    EXPECT_EQ(defaultState().pixelMapsAllocated, mapsBefore);
    EXPECT_FALSE(defaultState().readerThread.started());
    setLineStoreAllocator(nullptr);

    // Stopping twice is harmless.
    ASSERT_EQ(SetParameters(&p), 1);
    ASSERT_EQ(StartScan(&start), 1);
    StatusRecord stop{};
    EXPECT_EQ(StopScan(&stop), 1);
    EXPECT_EQ(StopScan(&stop), 1);
    EXPECT_EQ(defaultState().session, nullptr);

    // _Close in the middle of a scan stops it first.
    ASSERT_EQ(SetParameters(&p), 1);
    ASSERT_EQ(StartScan(&start), 1);
    uint8_t row[600];
    ReadDataRecord read{0, 0, 1, 0, row};
    ReadScannedData(&read);
    EXPECT_EQ(+read.rowsDelivered, 1);
    kr4v_close();
    EXPECT_FALSE(defaultState().readerThread.started());
    EXPECT_EQ(defaultState().session, nullptr);
    EXPECT_EQ(defaultState().pixelMapsAllocated, 0);
}

// A scanner that refuses every scan window: the calibration fails, StartScan
// returns 0, starts no reader and gives back the store it took; the gamma
// table of SetParameters stays for StopScan.
TEST_F(EndToEndTest, FailedStartReleasesWhatItAllocated) {
    VirtualScanner scanner("refuse=32");
    ASSERT_EQ(kr4v_open(), 1);
    ScanParameters p{0, 300, 300, 600, 400, 150, 2, 128, 0, 0, nullptr};
    ASSERT_EQ(SetParameters(&p), 1);
    StartScanRecord start{0, nullptr};
    EXPECT_EQ(StartScan(&start), 0);
    EXPECT_EQ(+start.status, statusScanStarted);
    EXPECT_FALSE(defaultState().readerThread.started());
    EXPECT_EQ(defaultState().session, nullptr);
    EXPECT_NE(defaultState().gammaTable, nullptr);
    StatusRecord stop{};
    StopScan(&stop);
    EXPECT_EQ(defaultState().gammaTable, nullptr);
}

#ifndef _WIN32
size_t residentBytes() {
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}
#else
size_t residentBytes() { return 0; }
#endif

TEST_F(EndToEndTest, HundredScansWithoutMemoryGrowth) {
#ifdef _WIN32
    GTEST_SKIP() << "the resident size is read from /proc";
#endif
    VirtualScanner scanner("");
    ASSERT_EQ(kr4v_open(), 1);
    size_t afterWarmUp = 0;
    for (int i = 0; i < 100; ++i) {
        const ScanResult r = scan(static_cast<uint16_t>(i % 3), 75, {300, 300, 600, 360});
        ASSERT_EQ(r.startResult, 1) << i;
        ASSERT_EQ(r.rows, +r.report.outputLines) << i;
        if (i == 9) afterWarmUp = residentBytes();
    }
    // One leaked line store alone would be 6 MB. (The sanitizers' allocators
    // hold freed blocks back, and AddressSanitizer finds leaks itself, so the
    // figure is only asked of a plain build.)
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    EXPECT_LT(residentBytes(), afterWarmUp + 2 * 1024 * 1024);
#else
    (void)afterWarmUp;
#endif
}

// Whatever a front end passes, the exports answer with a status and never
// crash: random windows (also inverted, empty or off the glass), modes,
// resolutions, light sources and row counts, with a fixed seed.
TEST_F(EndToEndTest, RandomRequestsNeverCrash) {
    VirtualScanner scanner("");
    ASSERT_EQ(kr4v_open(), 1);
    std::mt19937 random(20261212);
    const auto pick = [&](uint32_t below) { return static_cast<uint16_t>(random() % below); };
    const uint16_t modes[] = {0, 1, 2, 9, 10, 3, 11, 0xFFFF};
    int scanned = 0;
    for (int i = 0; i < 40; ++i) {
        ScanParameters p{};
        p.left = pick(2700);
        p.top = pick(3600);
        p.right = static_cast<uint16_t>(p.left + pick(160) - 8);
        p.bottom = static_cast<uint16_t>(p.top + pick(40) - 4);
        p.resolution = pick(1400);
        p.scanMode = modes[pick(8)];
        p.lineArtThreshold = pick(256);
        p.scanOption = static_cast<uint8_t>(pick(256));
        p.lightSource = static_cast<uint8_t>(pick(4));
        const int32_t set = SetParameters(&p);
        ParameterReport report{};
        GetParameters(&report);
        StartScanRecord start{0, nullptr};
        const int32_t started = StartScan(&start);
        EXPECT_EQ(+start.status, statusScanStarted);
        if (set == 1 && started == 1) {
            ++scanned;
            const uint32_t lines = report.outputLines;
            const uint16_t want = static_cast<uint16_t>(lines + pick(3));  // sometimes more than there are
            std::vector<uint8_t> rows(size_t{report.rowBytes} * std::max<uint32_t>(want, 1));
            ReadDataRecord read{0, static_cast<uint16_t>(pick(2)), want, 0, rows.data()};
            ReadScannedData(&read);
            EXPECT_LE(+read.rowsDelivered, lines) << i;
            if (read.rowsDelivered < want) {
                EXPECT_NE(+read.status, statusOk) << i;
            }
        }
        StatusRecord stop{};
        StopScan(&stop);
    }
    EXPECT_GT(scanned, 10) << "the sweep must also reach real scans";
}

}  // namespace
}  // namespace kr4v::testing
