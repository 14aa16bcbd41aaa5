// SetParameters and GetParameters: resolution rounding, the window in device
// units, the mode table, the default gamma table, the refusals and the
// firmware re-check.
#include "interface/interface_fixture.h"

namespace kr4v::testing {
namespace {

// Builds a request with every field zeroed except the window, resolution and mode, and with status
// preset to 0xEEEE, so a test can tell whether SetParameters wrote a status: refused requests must
// leave it at 0xEEEE.
ScanParameters request(uint16_t mode, uint16_t dpi, uint16_t left, uint16_t top, uint16_t right,
                       uint16_t bottom) {
    ScanParameters p{};
    p.status = 0xEEEE;
    p.left = left;
    p.top = top;
    p.right = right;
    p.bottom = bottom;
    p.resolution = dpi;
    p.scanMode = mode;
    return p;
}

// Each test starts with a scripted scanner attached and the driver already opened, so
// SetParameters works against a scanner that has been found and loaded.
class ScanParametersTest : public InterfaceTest {
protected:
    void SetUp() override {
        device = &attachScanner(answers);
        ASSERT_EQ(kr4v_open(), 1);
    }
    ScannerAnswers answers;
    ScriptedDevice* device = nullptr;
};

// One request (mode, dpi, window in 1/300 inch) followed by the values SetParameters must store
// and GetParameters must report for it.
struct GeometryCase {
    const char* name;
    uint16_t mode, dpi, left, top, right, bottom;
    uint16_t recordDpi, xRes, yRes;
    uint8_t modeBit;
    uint16_t outputPixels;
    uint32_t rowBytes;
    uint16_t outputLines, rawLinePixels, rawLineCount, windowHeight;
};

class GeometryTest : public ScanParametersTest, public ::testing::WithParamInterface<GeometryCase> {};

// Checks the stored state and the report for one row of the table below; the report is preset to
// 0xEEEE so an unwritten status shows.
TEST_P(GeometryTest, RoundsAndConvertsTheWindow) {
    const GeometryCase& c = GetParam();
    ScanParameters p = request(c.mode, c.dpi, c.left, c.top, c.right, c.bottom);
    EXPECT_EQ(SetParameters(&p), 1);
    EXPECT_EQ(+p.status, statusOk);
    EXPECT_EQ(+p.resolution, c.recordDpi);
    EXPECT_EQ(defaultState().resolutionModeBit, c.modeBit);
    EXPECT_EQ(defaultState().outputPixels, c.outputPixels);
    EXPECT_EQ(defaultState().rawLinePixels, c.rawLinePixels);
    EXPECT_EQ(defaultState().rawLineCount, c.rawLineCount);
    EXPECT_EQ(defaultState().windowHeight, c.windowHeight);

    ParameterReport report{0xEEEE, 0, 0, 0, 0};
    EXPECT_EQ(GetParameters(&report), 1);
    EXPECT_EQ(+report.status, statusOk);
    EXPECT_EQ(+report.xResolution, c.xRes);
    EXPECT_EQ(+report.yResolution, c.yRes);
    EXPECT_EQ(+report.rowBytes, c.rowBytes);
    EXPECT_EQ(+report.outputLines, c.outputLines);
}

// In Dpi1199Colour, 1199 dpi is recorded as 600 and a 300-unit (one inch) window gives 600 pixels
// and 600 × 3 = 1800 row bytes. The case expects raw lines and window height of 601. Dpi1200 keeps
// 600 across but 1200 down. LineArtWholeBytes widens 301 units to 304 pixels, which is 38 bytes.
// Colour48OddWidth is 4 units at 75 dpi: 1 pixel of 6 bytes with a raw line of 2 pixels.
INSTANTIATE_TEST_SUITE_P(
    Requests, GeometryTest,
    ::testing::Values(
        // name, mode, dpi, window, record dpi, x, y, bit, pixels, row bytes, lines, raw px, raw lines, height
        GeometryCase{"Dpi1199Colour", 2, 1199, 0, 0, 300, 300, 600, 600, 600, 0, 600, 1800, 600, 600, 601, 601},
        GeometryCase{"Dpi1199Grey", 1, 1199, 0, 0, 300, 300, 600, 600, 600, 1, 600, 600, 600, 600, 601, 601},
        GeometryCase{"Dpi1200", 1, 1200, 0, 0, 300, 300, 600, 600, 1200, 0, 600, 600, 1200, 600, 1201, 1201},
        GeometryCase{"Dpi0", 1, 0, 0, 0, 300, 300, 50, 50, 50, 1, 50, 50, 50, 50, 51, 601},
        GeometryCase{"Dpi49", 1, 49, 0, 0, 300, 300, 50, 50, 50, 1, 50, 50, 50, 50, 51, 601},
        GeometryCase{"LineArtWholeBytes", 0, 300, 0, 0, 301, 300, 300, 300, 300, 1, 304, 38, 300, 304, 301, 601},
        GeometryCase{"ColourPage", 2, 300, 0, 0, 300, 600, 300, 300, 300, 1, 300, 900, 600, 300, 601, 1201},
        GeometryCase{"Grey16", 9, 150, 30, 30, 330, 330, 150, 150, 150, 1, 150, 300, 150, 150, 151, 601},
        GeometryCase{"Colour48OddWidth", 10, 75, 0, 0, 4, 300, 75, 75, 75, 1, 1, 6, 75, 2, 76, 601}),
    [](const auto& info) { return std::string(info.param.name); });

// Expects modes 0 and 1 to take layout 2, mode 2 to take layout 4, and modes 9 and 10 to take
// 16-bit wide samples. Every accepted mode must also install a row converter and a reader
// procedure.
TEST_F(ScanParametersTest, ModeTableChoosesLayoutAndSampleBits) {
    struct Case {
        uint16_t mode, layout, bits;
        int32_t wide;
    };
    for (const Case& c : {Case{0, 2, 8, 0}, Case{1, 2, 8, 0}, Case{2, 4, 8, 0}, Case{9, 2, 16, 1},
                          Case{10, 4, 16, 1}}) {
        ScanParameters p = request(c.mode, 300, 0, 0, 300, 300);
        ASSERT_EQ(SetParameters(&p), 1);
        EXPECT_EQ(defaultState().scanMode, c.mode);
        EXPECT_EQ(defaultState().channelLayout, c.layout) << c.mode;
        EXPECT_EQ(defaultState().sampleBits, c.bits) << c.mode;
        EXPECT_EQ(defaultState().wideSamples, c.wide) << c.mode;
        EXPECT_NE(defaultState().rowConverter, nullptr);
        EXPECT_NE(defaultState().readerProc, nullptr);
    }
}

// The 8-bit modes get an owned default table of three 4096-entry sections running 0, 155 at the
// middle, and 255. Mode 10 gets 65536-entry sections. Line art drops the table. A caller's table
// is used as given and is not owned.
TEST_F(ScanParametersTest, DefaultGammaTablesAndCallerTables) {
    ScanParameters p = request(1, 300, 0, 0, 300, 300);
    ASSERT_EQ(SetParameters(&p), 1);
    ASSERT_NE(defaultState().gammaTable, nullptr);
    EXPECT_EQ(defaultState().gammaOwned, 1);
    const uint16_t* table = defaultState().gammaTable;
    for (int section = 0; section < 3; ++section) {
        EXPECT_EQ(table[section * 4096 + 0], 0);
        EXPECT_EQ(table[section * 4096 + 2048], 155);
        EXPECT_EQ(table[section * 4096 + 4095], 255);
    }

    p = request(10, 300, 0, 0, 300, 300);
    ASSERT_EQ(SetParameters(&p), 1);
    ASSERT_NE(defaultState().gammaTable, nullptr);
    EXPECT_EQ(defaultState().gammaTable[2 * 65536 + 65535], 65535);

    p = request(0, 300, 0, 0, 300, 300);
    ASSERT_EQ(SetParameters(&p), 1);
    EXPECT_EQ(defaultState().gammaTable, nullptr);  // line art uses none

    std::vector<uint16_t> mine(3 * 4096, 7);
    p = request(2, 300, 0, 0, 300, 300);
    p.gammaTable = mine.data();
    ASSERT_EQ(SetParameters(&p), 1);
    EXPECT_EQ(defaultState().gammaTable, mine.data());
    EXPECT_EQ(defaultState().gammaOwned, 0);
}

// Only light sources 1 and 2 set the adapter flag; 0, 3 and 255 leave it clear.
TEST_F(ScanParametersTest, LightSourceOneOrTwoIsTheAdapter) {
    for (uint8_t source : {0, 1, 2, 3, 255}) {
        ScanParameters p = request(2, 300, 0, 0, 300, 300);
        p.lightSource = source;
        ASSERT_EQ(SetParameters(&p), 1);
        EXPECT_EQ(defaultState().transparencyAdapter, (source == 1 || source == 2) ? 1 : 0) << int(source);
    }
}

// Before each refusal an accepted request is set, so the test shows that the refusal still blocks
// StartScan. The refusal must send no control call and leave no session behind.
TEST_F(ScanParametersTest, RefusedRequestsTouchNothingAndBlockTheNextStart) {
    const ScanParameters refused[] = {
        request(3, 300, 0, 0, 300, 300),      // unknown mode
        request(11, 300, 0, 0, 300, 300),     // unknown mode
        request(2, 300, 300, 0, 300, 300),    // right == left
        request(2, 300, 300, 0, 100, 300),    // right < left
        request(2, 300, 0, 300, 300, 100),    // bottom < top
        request(2, 600, 0, 0, 2561, 300),     // 5122 pixels
        request(2, 300, 0, 0, 5120, 300),     // colour: 5120 pixels, but a planned line of 5184
        request(0, 600, 0, 0, 2557, 300),     // line art: 5114 -> 5120, the widest accepted
    };
    // The loop stops one entry early because the last entry is the widest line-art request that is
    // accepted; it is checked after the loop.
    for (size_t i = 0; i + 1 < std::size(refused); ++i) {
        ScanParameters p = refused[i];
        ScanParameters ok = request(2, 300, 0, 0, 300, 300);
        ASSERT_EQ(SetParameters(&ok), 1);
        const size_t controlsBefore = device->controlCalls().size();
        EXPECT_EQ(SetParameters(&p), 0) << i;
        EXPECT_EQ(+p.status, 0xEEEE) << i;
        StartScanRecord start{0, nullptr};
        EXPECT_EQ(StartScan(&start), 0) << i;
        EXPECT_EQ(device->controlCalls().size(), controlsBefore) << i;
        EXPECT_EQ(defaultState().session, nullptr);
    }
    // At 600 dpi, 2557 units come to 5114 pixels, which line art rounds up to 5120, the widest
    // accepted.
    ScanParameters widest = refused[std::size(refused) - 1];
    EXPECT_EQ(SetParameters(&widest), 1);
    EXPECT_EQ(defaultState().outputPixels, 5120);
}

TEST_F(ScanParametersTest, LostFirmwareIsReloadedAndCalibrationRequested) {
    // The flag is cleared first so that the 1 afterwards can only come from the firmware reload
    // path.
    defaultState().calibrationNeeded = 0;
    answers.blockReplyByte2 = 0;  // the scanner says it has no firmware
    ScanParameters p = request(1, 300, 0, 0, 300, 300);
    EXPECT_EQ(SetParameters(&p), 1);
    EXPECT_EQ(defaultState().calibrationNeeded, 1);
}

class ReplugTest : public InterfaceTest {};

// After an unplug, SetParameters must find the new scanner on a new handle, send it firmware
// blocks, set its driver flag to 0x55 and leave its pipe open.
TEST_F(ReplugTest, ReplugIsFoundAgainAndLoaded) {
    ScannerAnswers first;
    attachScanner(first);
    ASSERT_EQ(kr4v_open(), 1);
    const platform::Handle stale = defaultState().controlHandle;
    unplugAll();

    ScannerAnswers second;
    second.driverFlag = 0;
    ScriptedDevice& fresh = attachScanner(second);
    ScanParameters p = request(2, 300, 0, 0, 300, 300);
    EXPECT_EQ(SetParameters(&p), 1);
    EXPECT_EQ(+p.status, statusOk);
    EXPECT_NE(defaultState().controlHandle, stale);
    EXPECT_GT(firmwareBlocks(fresh), 0u);
    EXPECT_EQ(fresh.driverFlag(), 0x55);
    EXPECT_TRUE(fresh.pipeIsOpen());
}

// With nothing attached after the unplug, SetParameters returns 0 with statusNoScanner, and
// StartScan fails as well.
TEST_F(ReplugTest, NoScannerAfterUnplugReportsStatus17) {
    ScannerAnswers answers;
    attachScanner(answers);
    ASSERT_EQ(kr4v_open(), 1);
    unplugAll();
    ScanParameters p = request(2, 300, 0, 0, 300, 300);
    EXPECT_EQ(SetParameters(&p), 0);
    EXPECT_EQ(+p.status, statusNoScanner);
    StartScanRecord start{0, nullptr};
    EXPECT_EQ(StartScan(&start), 0);
}

}  // namespace
}  // namespace kr4v::testing
