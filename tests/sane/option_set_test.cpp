// The options: which are active in which mode, the area's range for each
// source, values brought inside their constraints, refusals; and the image
// the options describe before any scan.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sane/option_set.h"
#include "sane/scan_plan.h"

namespace kr4v::sane {
namespace {

// The helpers go through control(), which takes a writable buffer and may write a changed value
// back. For that reason setString copies the text into a std::string it owns instead of passing
// the literal.
class OptionSetTest : public ::testing::Test {
protected:
    SANE_Status setString(int index, const char* text, SANE_Int* info = nullptr) {
        std::string value = text;
        return options.control(index, SANE_ACTION_SET_VALUE, value.data(), info);
    }
    SANE_Status setWord(int index, SANE_Word value, SANE_Int* info = nullptr) {
        return options.control(index, SANE_ACTION_SET_VALUE, &value, info);
    }
    SANE_Word getWord(int index) {
        // The -1 start makes a failed get show up as a wrong value as well as a failed
        // expectation.
        SANE_Word value = -1;
        EXPECT_EQ(options.control(index, SANE_ACTION_GET_VALUE, &value, nullptr), SANE_STATUS_GOOD);
        return value;
    }
    bool active(int index) { return SANE_OPTION_IS_ACTIVE(options.descriptor(index)->cap); }

    OptionSet options;
};

// A mode name, the custom-gamma value set before switching to it, and the expected activity of
// each option that depends on the mode.
struct ModeCase {
    const char* mode;
    bool customGamma;
    bool depth, threshold, custom, grayVector, colourVectors;
};

void PrintTo(const ModeCase& c, std::ostream* out) { *out << c.mode << (c.customGamma ? " custom" : ""); }

class OptionActivityTest : public OptionSetTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(OptionActivityTest, OnlyTheOptionsOfTheModeAreActive) {
    const ModeCase& c = GetParam();
    // Custom gamma is set first, so the mode switch has to work out gamma-vector activity from an
    // already-set flag.
    ASSERT_EQ(setWord(kOptCustomGamma, c.customGamma ? SANE_TRUE : SANE_FALSE), SANE_STATUS_GOOD);
    SANE_Int info = 0;
    ASSERT_EQ(setString(kOptMode, c.mode, &info), SANE_STATUS_GOOD);
    EXPECT_EQ(active(kOptDepth), c.depth);
    EXPECT_EQ(active(kOptThreshold), c.threshold);
    EXPECT_EQ(active(kOptCustomGamma), c.custom);
    EXPECT_EQ(active(kOptGammaVector), c.grayVector);
    EXPECT_EQ(active(kOptGammaVectorR), c.colourVectors);
    EXPECT_EQ(active(kOptGammaVectorB), c.colourVectors);
    if (std::string(c.mode) != "Color") {
        EXPECT_EQ(info, SANE_INFO_RELOAD_OPTIONS | SANE_INFO_RELOAD_PARAMS);
    }
}

// Line art uses the threshold and no depth or gamma. Custom gamma is active in Gray and Color, but
// its vectors are active only when it is on: the single grey vector in Gray and the per-channel
// vectors in Color.
INSTANTIATE_TEST_SUITE_P(Modes, OptionActivityTest,
                         ::testing::Values(ModeCase{"Lineart", false, false, true, false, false, false},
                                           ModeCase{"Lineart", true, false, true, false, false, false},
                                           ModeCase{"Gray", false, true, false, true, false, false},
                                           ModeCase{"Gray", true, true, false, true, true, false},
                                           ModeCase{"Color", true, true, false, true, false, true}));

// The default area is the whole glass, 215.9 mm wide. The adapter shrinks the ranges to 50.8 by
// 76.2 mm and pulls the corner in with them. Going back to Flatbed restores br-x to the full
// width, not just its range.
TEST_F(OptionSetTest, TheAdapterNarrowsTheAreaAndTheGlassWidensItAgain) {
    const SANE_Word glassWidth = options.descriptor(kOptBrX)->constraint.range->max;
    EXPECT_NEAR(SANE_UNFIX(glassWidth), 215.9, 0.01);
    EXPECT_EQ(getWord(kOptBrX), glassWidth) << "the whole glass by default";
    SANE_Int info = 0;
    ASSERT_EQ(setString(kOptSource, "Transparency Adapter", &info), SANE_STATUS_GOOD);
    EXPECT_EQ(info, SANE_INFO_RELOAD_OPTIONS | SANE_INFO_RELOAD_PARAMS);
    EXPECT_NEAR(SANE_UNFIX(options.descriptor(kOptBrX)->constraint.range->max), 50.8, 0.01);
    EXPECT_NEAR(SANE_UNFIX(options.descriptor(kOptBrY)->constraint.range->max), 76.2, 0.01);
    EXPECT_NEAR(SANE_UNFIX(getWord(kOptBrX)), 50.8, 0.01);
    EXPECT_NEAR(SANE_UNFIX(getWord(kOptBrY)), 76.2, 0.01);
    ASSERT_EQ(setString(kOptSource, "Flatbed"), SANE_STATUS_GOOD);
    EXPECT_EQ(getWord(kOptBrX), glassWidth);
}

// 200 dpi is not offered and comes back as 150 with INEXACT, and 500 mm is held to the glass's
// 215.9. An exact 600 reports only RELOAD_PARAMS. The mode is matched in any case and stored in
// its listed spelling.
TEST_F(OptionSetTest, ValuesOutsideTheirConstraintAreBroughtInsideAndWrittenBack) {
    SANE_Int info = 0;
    SANE_Word resolution = 200;
    ASSERT_EQ(options.control(kOptResolution, SANE_ACTION_SET_VALUE, &resolution, &info), SANE_STATUS_GOOD);
    EXPECT_EQ(resolution, 150);
    EXPECT_EQ(info, SANE_INFO_INEXACT | SANE_INFO_RELOAD_PARAMS);
    SANE_Word width = SANE_FIX(500);
    ASSERT_EQ(options.control(kOptBrX, SANE_ACTION_SET_VALUE, &width, &info), SANE_STATUS_GOOD);
    EXPECT_NEAR(SANE_UNFIX(width), 215.9, 0.01);
    EXPECT_TRUE(info & SANE_INFO_INEXACT);
    ASSERT_EQ(setWord(kOptResolution, 600, &info), SANE_STATUS_GOOD);
    EXPECT_EQ(info, SANE_INFO_RELOAD_PARAMS);
    ASSERT_EQ(setString(kOptMode, "gray", &info), SANE_STATUS_GOOD) << "any case";
    char mode[32];
    options.control(kOptMode, SANE_ACTION_GET_VALUE, mode, nullptr);
    EXPECT_STREQ(mode, "Gray");
}

// Option 0 is read-only and reads as the option count. Indices past the last option, or below
// zero, get no descriptor.
TEST_F(OptionSetTest, RefusesWhatCannotBeSet) {
    EXPECT_EQ(setString(kOptMode, "Halftone"), SANE_STATUS_INVAL);
    EXPECT_EQ(setWord(kOptPreview, 2), SANE_STATUS_INVAL);
    EXPECT_EQ(setWord(kOptThreshold, SANE_FIX(40)), SANE_STATUS_INVAL) << "inactive outside line art";
    EXPECT_EQ(setWord(kOptionCount, 3), SANE_STATUS_INVAL) << "read-only";
    EXPECT_EQ(setWord(kGroupGeometry, 0), SANE_STATUS_INVAL);
    SANE_Word value = 0;
    EXPECT_EQ(options.control(kOptResolution, SANE_ACTION_SET_AUTO, &value, nullptr), SANE_STATUS_INVAL);
    EXPECT_EQ(options.control(kNumOptions, SANE_ACTION_GET_VALUE, &value, nullptr), SANE_STATUS_INVAL);
    EXPECT_EQ(options.descriptor(kNumOptions), nullptr);
    EXPECT_EQ(options.descriptor(-1), nullptr);
    EXPECT_EQ(getWord(kOptionCount), kNumOptions);
}

// The image the options describe, before the scanner is asked anything.
struct PlanCase {
    // Mode, depth, resolution, preview flag and area size in mm, then the expected SANE parameters
    // and the pixels per row asked of the driver.
    const char* name;
    PixelKind mode;
    int depth;
    int resolution;
    bool preview;
    double widthMm, heightMm;
    SANE_Frame format;
    int pixels, lines, bytesPerLine, imageDepth;
    uint32_t driverPixels;
};

void PrintTo(const PlanCase& c, std::ostream* out) { *out << c.name; }

class ScanPlanTest : public ::testing::TestWithParam<PlanCase> {};

// Units are 1/300 inch and lines come from units times resolution over 300. For example,
// gray16_150 is 10 mm tall, which is 118 units, giving 59 lines. Its 150 pixels of 16-bit grey
// make 300 bytes per line.
TEST_P(ScanPlanTest, ParametersAreExactBeforeTheScan) {
    const PlanCase& c = GetParam();
    ScanSettings settings;
    settings.mode = c.mode;
    settings.depth = c.depth;
    settings.resolution = c.resolution;
    settings.preview = c.preview;
    settings.tlX = SANE_FIX(10);
    settings.tlY = SANE_FIX(20);
    settings.brX = SANE_FIX(10 + c.widthMm);
    settings.brY = SANE_FIX(20 + c.heightMm);
    // The area starts at 10 mm by 20 mm. At 300 units per 25.4 mm this gives left 118 and top 236,
    // whatever the resolution.
    const ScanPlan plan = planScan(settings);
    EXPECT_EQ(plan.parameters.format, c.format);
    EXPECT_EQ(plan.parameters.last_frame, SANE_TRUE);
    EXPECT_EQ(plan.parameters.pixels_per_line, c.pixels);
    EXPECT_EQ(plan.parameters.lines, c.lines);
    EXPECT_EQ(plan.parameters.bytes_per_line, c.bytesPerLine);
    EXPECT_EQ(plan.parameters.depth, c.imageDepth);
    // driverPixels is half the output width only at 1200 dpi. For color8_1200_square the driver
    // sends 600 pixels, widened to 1200. For lineart_1200, 20 mm is 236 units, so 944 pixels from
    // 472, packed 8 to a byte into 118 bytes. Preview drops a 16-bit 600-dpi request to 8-bit 75
    // dpi, giving 75 pixels times 3 channels, or 225 bytes.
    EXPECT_EQ(plan.driverPixels, c.driverPixels);
    EXPECT_EQ(plan.request.left, 118);  // 10 mm
    EXPECT_EQ(plan.request.top, 236);   // 20 mm
}

// 25.4 mm is 300 units; 20 mm is 236 units; 1 mm from 20 mm down is 12.
INSTANTIATE_TEST_SUITE_P(
    Modes, ScanPlanTest,
    ::testing::Values(
        PlanCase{"lineart_75", PixelKind::lineArt, 8, 75, false, 20, 25.4, SANE_FRAME_GRAY, 59, 75, 8, 1, 59},
        PlanCase{"gray8_300", PixelKind::gray, 8, 300, false, 25.4, 10, SANE_FRAME_GRAY, 300, 118, 300, 8, 300},
        PlanCase{"gray16_150", PixelKind::gray, 16, 150, false, 25.4, 10, SANE_FRAME_GRAY, 150, 59, 300, 16, 150},
        PlanCase{"color8_50", PixelKind::color, 8, 50, false, 25.4, 25.4, SANE_FRAME_RGB, 50, 50, 150, 8, 50},
        PlanCase{"color16_600", PixelKind::color, 16, 600, false, 25.4, 1, SANE_FRAME_RGB, 600, 24, 3600, 16, 600},
        PlanCase{"color8_1200_square", PixelKind::color, 8, 1200, false, 25.4, 1, SANE_FRAME_RGB, 1200, 48, 3600, 8,
                 600},
        PlanCase{"lineart_1200", PixelKind::lineArt, 8, 1200, false, 20, 1, SANE_FRAME_GRAY, 944, 48, 118, 1, 472},
        PlanCase{"preview", PixelKind::color, 16, 600, true, 25.4, 25.4, SANE_FRAME_RGB, 75, 75, 225, 8, 75}),
    [](const auto& info) { return std::string(info.param.name); });

// The gamma vectors become three stacked channel tables. Each has 4096 entries for 8-bit output,
// ranging 0 to 255, or 65536 entries for 16-bit, ranging 0 to 65535. Without custom gamma no table
// is built.
TEST(ScanPlanGammaTest, VectorsBecomeTheDriversTableShape) {
    ScanSettings settings;
    settings.mode = PixelKind::color;
    settings.customGamma = true;
    for (auto& v : settings.gamma) v.assign(kGammaEntries, 0);
    for (int i = 0; i < kGammaEntries; ++i) {
        // Red is a straight ramp from 0 to kGammaMax, green stays all 0 from the assign, and blue
        // is flat at the maximum.
        settings.gamma[kGammaRed][static_cast<size_t>(i)] = i * kGammaMax / (kGammaEntries - 1);
        settings.gamma[kGammaBlue][static_cast<size_t>(i)] = kGammaMax;
    }
    settings.depth = 8;
    std::vector<uint16_t> table = gammaTableFor(settings, planScan(settings));
    ASSERT_EQ(table.size(), 3u * 4096);
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[4095], 255);
    // The midpoint of the red ramp maps halfway up the 8-bit range, so entry 2048 gives 128.
    EXPECT_EQ(table[2048], 128);
    EXPECT_EQ(table[4096 + 100], 0) << "green";
    EXPECT_EQ(table[2 * 4096 + 100], 255) << "blue";
    settings.depth = 16;
    table = gammaTableFor(settings, planScan(settings));
    ASSERT_EQ(table.size(), 3u * 65536);
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[65535], 65535);
    EXPECT_NEAR(table[30000], 30000, 1) << "a straight vector stays straight between its points";
    settings.customGamma = false;
    EXPECT_TRUE(gammaTableFor(settings, planScan(settings)).empty()) << "the driver's own table";
}

}  // namespace
}  // namespace kr4v::sane
