// The scan-window request: byte layout of both entry forms, the sample
// format byte, the option bits, bytes per line and the line count word.

#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "support/command_port_on.h"
#include "command_fixture.h"
#include "commands/scan_window_request.h"

namespace kr4v::testing {
namespace {

using Request = std::array<uint8_t, 26>;

// The request is pre-filled with 0xCC, so any byte the builder skips shows up as 0xCC in
// comparisons.
Request build(const ScanWindowArgs& args, ScanWindowForm form = ScanWindowForm::Scan) {
    Request request{};
    request.fill(0xCC);
    buildScanWindowRequest(args, form, request.data());
    return request;
}

// Reads a little-endian word at byte offset `at`; needs at + 1 < 26.
uint16_t word(const Request& r, std::size_t at) { return static_cast<uint16_t>(r[at] | r[at + 1] << 8); }

// Byte 11 0x64 is scan option 0x04, plus kind 4 shifted to bits 3–5 (0x20), plus bit 6 (0x40).
// Byte 20 0x0A is controlBit1 (0x02) plus the resolution mode bit (0x08). Sensor pixels 5120 is
// 0x1400, and 40 units is 2560 bytes divided by 64.
TEST_F(CommandFixture, ScanFormAsStartScanSendsIt) {
    // 300 dpi grey, 8 bits, one channel, 2560 output pixels; StartScan's
    // option values, with the scan option, resolution bit and adapter set.
    const ScanWindowArgs args{.startPixel = 0x0102, .startLine = 0x0304, .sensorPixels = 5120,
                              .linesToMove = 0x0506, .xResolution = 300, .outputPixels = 2560,
                              .outputLines = 0x0708, .channelLayout = 2, .sampleBits = 8,
                              .scanOption = 1, .kindField = 4, .windowBit6 = 1, .controlBit1 = 1,
                              .resolutionModeBit = 1, .lampFlag = 1, .yResolution = 600,
                              .trailingWord = 16, .unusedWord = 600, .yBase = 600};
    // The whole request must go out as the fixture's only frame, byte for byte.
    ASSERT_EQ(setScanWindow(commandPortOn(handle), args), 1);
    const std::vector<uint8_t> expected = frameOf({
        0x20, 1,
        0x04, 0x03,  // start line
        0x06, 0x05,  // lines to move
        0x02, 0x01,  // start pixel
        0x00, 0x14,  // sensor pixels 5120
        0x82,        // 8-bit samples, layout 2
        0x64,        // scan option, kind 4, bit 6
        0x2C, 0x01,  // 300 dpi
        40, 0,       // 2560 / 64
        0x00, 0x0A,  // 2560 bytes per line
        0x08, 0x07,  // output lines, no extra lines
        0x0A,        // bit 1 and the resolution mode bit
        0x01,        // adapter flag
        0x58, 0x02,  // 600 dpi
        16, 0,
    });
    EXPECT_EQ(onlyFrame(), expected);
}

// Three-plane layout 4 in calibration form: the line count 10 is sent as 30, and line units 2560 /
// 64 = 40 are tripled to 120, while bytes per line stay 2560.
TEST_F(CommandFixture, CalibrationFormTriplesTheLineCountForThreePlanes) {
    const ScanWindowArgs args{.sensorPixels = 2560, .linesToMove = 10, .xResolution = 600,
                              .outputPixels = 2560, .outputLines = 10, .channelLayout = 4,
                              .sampleBits = 8, .kindField = 4, .windowBit6 = 1, .yResolution = 600};
    ASSERT_EQ(setCalibrationWindow(commandPortOn(handle), args), 1);
    const auto frame = onlyFrame();
    Request r{};
    // Takes the request bytes from the start of the sent frame, so the `word` offsets apply.
    std::copy_n(frame.begin(), r.size(), r.begin());
    EXPECT_EQ(r[10], 0x84);
    EXPECT_EQ(word(r, 14), 120);
    EXPECT_EQ(word(r, 16), 2560);
    EXPECT_EQ(word(r, 18), 30);
}

// The low three bits carry the layout (0xFF becomes 7, giving 0x87), and 9 bits encode like 8. The
// format bit adds 0x20 except at 16 bits, where both cases give 0x22. The wide flag adds 0x80 at
// 10 bits (0x0C becomes 0x8C).
TEST(ScanWindowRequest, FormatByteBySampleBits) {
    struct Case {
        uint16_t bits, layout;
        uint8_t formatBit, wide;
        uint8_t byte10;
    };
    const Case cases[] = {
        {8, 4, 0, 0, 0x84},  {8, 2, 0, 0, 0x82},  {8, 4, 1, 1, 0xA4},  {9, 1, 0, 0, 0x81},
        {6, 4, 0, 0, 0xC4},  {6, 4, 1, 0, 0xE4},  {7, 4, 0, 1, 0xCC},  {10, 4, 0, 0, 0x0C},
        {10, 4, 0, 1, 0x8C}, {10, 4, 1, 0, 0x2C}, {12, 4, 0, 1, 0x94}, {14, 4, 0, 0, 0x14},
        {16, 2, 0, 0, 0x22}, {16, 2, 1, 0, 0x22}, {16, 2, 0, 1, 0xA2}, {8, 0xFF, 0, 0, 0x87},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.bits << " bits, layout " << c.layout << ", option "
                                        << int(c.formatBit) << ", wide " << int(c.wide));
        ScanWindowArgs args;
        args.sampleBits = c.bits;
        args.channelLayout = c.layout;
        args.formatBit = c.formatBit;
        args.wideSamples = c.wide;
        EXPECT_EQ(build(args)[10], c.byte10);
    }
}

// Units are bytes divided by 64, times 3 for layout 4. Calibration at 6 or 7 bits counts 12 bits
// per sample: 2560 × 12 / 8 = 3840 bytes, 60 units, or 180 with three planes. Only the scan form's
// extraField bit 0 triples bytes and units together.
TEST(ScanWindowRequest, BytesPerLineByForm) {
    struct Case {
        const char* name;
        ScanWindowForm form;
        uint16_t bits, layout;
        uint8_t extraField, wide;
        uint16_t lineBytes, lineUnits;
    };
    using F = ScanWindowForm;
    const Case cases[] = {
        {"scan 8 bits", F::Scan, 8, 2, 0, 0, 2560, 40},
        {"scan 16 bits", F::Scan, 16, 2, 0, 0, 5120, 80},
        {"scan 8 bits, three planes", F::Scan, 8, 4, 0, 0, 2560, 120},
        {"scan, field bit 0 triples", F::Scan, 8, 2, 1, 0, 7680, 120},
        {"scan, field bit 1 does not", F::Scan, 8, 2, 2, 0, 2560, 40},
        {"calibration 8 bits", F::Calibration, 8, 4, 0, 1, 2560, 120},
        {"calibration 6 bits take 12", F::Calibration, 6, 4, 0, 1, 3840, 180},
        {"calibration 7 bits take 12", F::Calibration, 7, 2, 0, 1, 3840, 60},
        {"calibration 10 bits wide take 16", F::Calibration, 10, 2, 0, 1, 5120, 80},
        {"calibration 12 bits narrow", F::Calibration, 12, 2, 0, 0, 3840, 60},
        {"calibration 16 bits", F::Calibration, 16, 2, 0, 1, 5120, 80},
        {"calibration other bits as they are", F::Calibration, 4, 2, 0, 1, 1280, 20},
        {"calibration ignores the triple bit", F::Calibration, 8, 2, 1, 1, 2560, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScanWindowArgs args;
        args.outputPixels = 2560;
        args.sampleBits = c.bits;
        args.channelLayout = c.layout;
        args.extraField = c.extraField;
        args.wideSamples = c.wide;
        const Request r = build(args, c.form);
        EXPECT_EQ(word(r, 16), c.lineBytes);
        EXPECT_EQ(word(r, 14), c.lineUnits);
    }
}

// The scan form adds 4 × factor × (yRes / yBase − 1) with truncating division. For example, 1200
// of 600 with factor 3 adds 12 to give 112, and yBase 0 adds nothing. The calibration form only
// triples the count for layout 4.
TEST(ScanWindowRequest, LineCountWordByForm) {
    struct Case {
        const char* name;
        ScanWindowForm form;
        uint16_t layout, yRes, yBase, factor;
        uint16_t count;
    };
    using F = ScanWindowForm;
    const Case cases[] = {
        {"scan, no multiplier", F::Scan, 4, 600, 600, 0, 100},
        {"scan, quotient 1 adds nothing", F::Scan, 2, 600, 600, 1, 100},
        {"scan, quotient 2 adds 4", F::Scan, 2, 600, 300, 1, 104},
        {"scan, quotient 1.5 truncates to 1", F::Scan, 2, 900, 600, 1, 100},
        {"scan, 1200 of 600 times 3", F::Scan, 2, 1200, 600, 3, 112},
        {"scan, no vertical base", F::Scan, 2, 600, 0, 1, 100},
        {"calibration, three planes", F::Calibration, 4, 600, 0, 0, 300},
        {"calibration, one channel", F::Calibration, 2, 600, 0, 0, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScanWindowArgs args;
        args.outputLines = 100;
        args.channelLayout = c.layout;
        args.yResolution = c.yRes;
        args.yBase = c.yBase;
        args.extraLinesFactor = c.factor;
        EXPECT_EQ(word(build(args, c.form), 18), c.count);
    }
}

// Single-bit options keep only their low bit (scanOption 2 writes nothing). Fields are masked:
// kindField to bits 3–5, controlField to the top four bits of byte 20, extraField to the top six
// bits of byte 21.
TEST(ScanWindowRequest, EachOptionLandsOnItsBits) {
    struct Case {
        const char* name;
        std::function<void(ScanWindowArgs&)> set;
        std::size_t byte;
        uint8_t value;
    };
    const Case cases[] = {
        {"#15", [](auto& a) { a.windowBit0 = 1; }, 11, 0x01},
        {"#16", [](auto& a) { a.windowBit1 = 1; }, 11, 0x02},
        {"#17", [](auto& a) { a.scanOption = 1; }, 11, 0x04},
        {"#18 keeps three bits", [](auto& a) { a.kindField = 0xFF; }, 11, 0x38},
        {"#19", [](auto& a) { a.windowBit6 = 1; }, 11, 0x40},
        {"#20", [](auto& a) { a.windowBit7 = 1; }, 11, 0x80},
        {"#21", [](auto& a) { a.controlBit0 = 1; }, 20, 0x01},
        {"#22", [](auto& a) { a.controlBit1 = 1; }, 20, 0x02},
        {"#23", [](auto& a) { a.controlBit2 = 1; }, 20, 0x04},
        {"#24", [](auto& a) { a.resolutionModeBit = 1; }, 20, 0x08},
        {"#25 keeps four bits", [](auto& a) { a.controlField = 0xFF; }, 20, 0xF0},
        {"#26", [](auto& a) { a.lampFlag = 1; }, 21, 0x01},
        {"#27", [](auto& a) { a.extraBit1 = 1; }, 21, 0x02},
        {"#28 keeps six bits", [](auto& a) { a.extraField = 0xFF; }, 21, 0xFC},
        {"an option takes its low bit", [](auto& a) { a.scanOption = 2; }, 11, 0x00},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScanWindowArgs args;
        c.set(args);
        const Request r = build(args);
        EXPECT_EQ(r[c.byte], c.value);
        // The other two option bytes must stay 0, so a setting never spills into a neighbouring
        // byte.
        for (std::size_t other : {11u, 20u, 21u}) {
            if (other != c.byte) {
                EXPECT_EQ(r[other], 0) << other;
            }
        }
    }
}

// Distinct values in every word catch swapped offsets or byte order; byte 0 is always the 0x20
// leading byte.
TEST(ScanWindowRequest, WordsAreLittleEndianAtTheirPlaces) {
    ScanWindowArgs args;
    args.startLine = 0x1122;
    args.linesToMove = 0x3344;
    args.startPixel = 0x5566;
    args.sensorPixels = 0x7788;
    args.xResolution = 0x99AA;
    args.yResolution = 0xBBCC;
    args.trailingWord = 0xDDEE;
    const Request r = build(args);
    EXPECT_EQ(r[0], 0x20);
    EXPECT_EQ(word(r, 2), 0x1122);
    EXPECT_EQ(word(r, 4), 0x3344);
    EXPECT_EQ(word(r, 6), 0x5566);
    EXPECT_EQ(word(r, 8), 0x7788);
    EXPECT_EQ(word(r, 12), 0x99AA);
    EXPECT_EQ(word(r, 22), 0xBBCC);
    EXPECT_EQ(word(r, 24), 0xDDEE);
}

}  // namespace
}  // namespace kr4v::testing
