// kr4v-scan as people scan: scanimage's spellings, square pixels at 1200
// dpi, the film frame of the transparency adapter and grey made from
// colour. The built tool runs against the virtual scanner's test chart.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "decoded_image.h"
#include "emulator/test_chart.h"
#include "tool_runner.h"

namespace kr4v::tool {
namespace {

using testing::DecodedImage;
using testing::ScratchFolder;
using testing::ToolResult;
namespace chart = virt::chart;

constexpr double kMmPerInch = 25.4;

std::string contents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

bool decode(const std::string& path, DecodedImage& image, double pdfDpi = 75) {
    std::string error;
    const bool ok = testing::decodeImage(path, image, error, pdfDpi);
    EXPECT_TRUE(ok) << error;
    return ok;
}

// Mean of a rectangle in mm from the image's own top-left corner.
double mean(const DecodedImage& image, double x0, double y0, double x1, double y1, int channel = 0) {
    double sum = 0;
    long count = 0;
    for (auto y = static_cast<uint32_t>(y0 * image.yDpi / kMmPerInch); y < y1 * image.yDpi / kMmPerInch; ++y) {
        for (auto x = static_cast<uint32_t>(x0 * image.xDpi / kMmPerInch); x < x1 * image.xDpi / kMmPerInch; ++x) {
            if (x >= image.width || y >= image.height) continue;
            sum += image.at(x, y, channel);
            ++count;
        }
    }
    return count > 0 ? sum / static_cast<double>(count) : -1;
}

// ---- scanimage's spellings --------------------------------------------------

struct SpellingCase {
    const char* name;
    std::vector<std::string> args;  // "@" stands for the scratch folder
    const char* saysOnStdout;       // nullptr: nothing asked
    const char* neverOnStdout;      // nullptr: nothing ruled out
    std::vector<std::string> files;  // the folder afterwards
};

void PrintTo(const SpellingCase& c, std::ostream* out) { *out << c.name; }

class ScanToolSpellings : public ::testing::TestWithParam<SpellingCase> {};

TEST_P(ScanToolSpellings, MeanWhatTheyMeanInScanimage) {
    const SpellingCase& c = GetParam();
    ScratchFolder folder;
    std::vector<std::string> args;
    for (std::string arg : c.args) {
        if (const size_t at = arg.find('@'); at != std::string::npos) arg.replace(at, 1, folder.path());
        args.push_back(arg);
    }
    const std::string out = folder.path() + ".stdout";
    const ToolResult result = testing::runTool(args, out);
    const std::string said = contents(out);
    std::remove(out.c_str());
    ASSERT_EQ(result.exitStatus, 0) << result.errorText;
    if (c.saysOnStdout != nullptr) {
        EXPECT_NE(said.find(c.saysOnStdout), std::string::npos) << said;
    }
    if (c.neverOnStdout != nullptr) {
        EXPECT_EQ(said.find(c.neverOnStdout), std::string::npos) << said;
    }
    EXPECT_EQ(folder.entries(), c.files);
    for (const std::string& name : c.files) {
        DecodedImage image;
        ASSERT_TRUE(decode(folder.file(name), image, 50)) << name;
        EXPECT_EQ(image.width, 39u) << name;
    }
}

const std::vector<std::string> kSmall = {"--resolution", "50", "-x", "20", "-y", "10"};

std::vector<std::string> small(std::vector<std::string> args) {
    args.insert(args.end(), kSmall.begin(), kSmall.end());
    return args;
}

INSTANTIATE_TEST_SUITE_P(
    Each, ScanToolSpellings,
    ::testing::Values(
        SpellingCase{"DeviceModeOutputFileProgress",
                     small({"-d", "virtual", "--mode", "Gray", "--output-file", "@/a.png", "-p"}),
                     nullptr, nullptr, {"a.png"}},
        SpellingCase{"ListDevices", {"-L"}, "device `virtual' is", nullptr, {}},
        SpellingCase{"ListOnlyRealScanners", {"--list-devices", "-d", "scanner"}, nullptr, "virtual", {}},
        SpellingCase{"Version", {"-V"}, "kr4v-scan 1.2.0; driver kr4vspi 1.2", nullptr, {}},
        SpellingCase{"BatchNumbersItsFiles",
                     small({"-d", "virtual", "--mode", "grey", "--batch=@/p%02d.pnm", "--batch-count", "2",
                            "--batch-start", "5"}),
                     nullptr, nullptr, {"p05.pnm", "p06.pnm"}},
        SpellingCase{"BatchIntoOnePdf",
                     small({"-d", "virtual", "--mode", "colour", "--batch=@/all.pdf", "--batch-count", "2"}),
                     nullptr, nullptr, {"all.pdf"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScanToolBatch, OnePdfHoldsEveryPage) {
    ScratchFolder folder;
    const ToolResult result = testing::runTool(
        small({"--virtual", "--mode", "lineart", "--batch=" + folder.file("all.pdf"), "--batch-count", "3", "-q"}));
    ASSERT_EQ(result.exitStatus, 0) << result.errorText;
    EXPECT_NE(contents(folder.file("all.pdf")).find("/Count 3"), std::string::npos);
}

// ---- Square pixels ----------------------------------------------------------

// Dark pixels of one row (or column) through a grid cross of the chart.
uint32_t darkRun(const DecodedImage& image, bool across, uint32_t at, double threshold) {
    uint32_t run = 0;
    const uint32_t length = across ? image.width : image.height;
    for (uint32_t i = 0; i < length; ++i) {
        const uint16_t v = across ? image.at(i, at) : image.at(at, i);
        run += v < threshold ? 1 : 0;
    }
    return run;
}

// The cross at (28, 190) mm: arms of 6 mm each way. At 1200 dpi both arms
// come out 283 pixels long, and the across axis is resampled, not made of
// repeated pixels; --native keeps the scanner's 600 x 1200.
TEST(ScanToolSquarePixels, CrossesStayRoundAt1200Dpi) {
    for (const bool native : {false, true}) {
        ScratchFolder folder;
        std::vector<std::string> args = {"--virtual", "--mode", "gray", "--gamma", "1", "--resolution", "1200",
                                         "-l", "22", "-t", "184", "-x", "12", "-y", "12", "-q", "-o",
                                         folder.file("cross.png")};
        if (native) args.push_back("--native");
        const ToolResult result = testing::runTool(args);
        ASSERT_EQ(result.exitStatus, 0) << result.errorText;
        DecodedImage image;
        ASSERT_TRUE(decode(folder.file("cross.png"), image));
        EXPECT_EQ(image.width, native ? 284u : 568u);
        EXPECT_EQ(image.height, 568u);
        EXPECT_NEAR(image.xDpi, native ? 600 : 1200, 0.5);
        EXPECT_NEAR(image.yDpi, 1200, 0.5);
        const double paper = mean(image, 0.5, 0.5, 3, 3);
        const auto centreRow = static_cast<uint32_t>(6 * image.yDpi / kMmPerInch);
        const auto centreColumn = static_cast<uint32_t>(6 * image.xDpi / kMmPerInch);
        const double across = darkRun(image, true, centreRow, paper / 2) / image.xDpi;
        const double down = darkRun(image, false, centreColumn, paper / 2) / image.yDpi;
        EXPECT_NEAR(across * kMmPerInch, 2 * chart::kCrossArmMm, 0.2) << "native " << native;
        EXPECT_NEAR(down * kMmPerInch, 2 * chart::kCrossArmMm, 0.2) << "native " << native;
        if (native) continue;
        // Repeated pixels would make every pair (2i, 2i + 1) equal: the
        // steps within pairs would vanish beside those between pairs.
        double within = 0;
        double between = 0;
        for (uint32_t y = 0; y < image.height; ++y) {
            for (uint32_t x = 0; x + 2 < image.width; x += 2) {
                within += std::abs(image.at(x, y) - image.at(x + 1, y));
                between += std::abs(image.at(x + 1, y) - image.at(x + 2, y));
            }
        }
        EXPECT_GT(within, 0.2 * between);
    }
}

// ---- Transparency and grey from colour --------------------------------------

// No area given: the adapter's 2 x 3 inch film frame, filled by the wedge
// from clear on the left to dense on the right.
TEST(ScanToolTransparency, WithoutAnAreaScansTheFilmFrame) {
    ScratchFolder folder;
    const ToolResult result = testing::runTool({"--virtual", "--source", "transparency", "--mode", "gray",
                                                "--resolution", "50", "-q", "-o", folder.file("film.png")});
    ASSERT_EQ(result.exitStatus, 0) << result.errorText;
    DecodedImage image;
    ASSERT_TRUE(decode(folder.file("film.png"), image));
    EXPECT_EQ(image.width, 100u);
    EXPECT_EQ(image.height, 150u);
    const double band = 50.8 / 8;
    const double clear = mean(image, 1, 10, band - 1, 66);
    const double dense = mean(image, 7 * band + 1, 10, 8 * band - 1, 66);
    EXPECT_GT(clear, 3 * dense);
    // The frame's rim is opaque: no dark border inside the image.
    EXPECT_GT(mean(image, 0, 0, band, 1), clear / 2) << "top edge";
    EXPECT_GT(mean(image, 0, 75, band, 76.2), clear / 2) << "bottom edge";
}

// The grey mode lights green only: a red stamp is dark. Grey made from red
// drops it; luminance keeps yellow light.
TEST(ScanToolGreyFromColour, RedInkVanishesFromTheRedChannel) {
    const auto scanPatches = [](const std::vector<std::string>& extra, DecodedImage& image) {
        ScratchFolder folder;
        std::vector<std::string> args = {"--virtual", "--mode", "gray", "--gamma", "1", "--resolution", "50",
                                         "-t", "45", "-y", "30", "-q", "-o", folder.file("g.png")};
        args.insert(args.end(), extra.begin(), extra.end());
        const ToolResult result = testing::runTool(args);
        ASSERT_EQ(result.exitStatus, 0) << result.errorText;
        ASSERT_TRUE(decode(folder.file("g.png"), image));
        EXPECT_EQ(image.channels, 1);
    };
    const auto patch = [](const DecodedImage& image, int i) {
        const double left = chart::kPatchLeftMm + chart::kPatchPitchMm * i;
        return mean(image, left + 6, chart::kPatchTopMm - 45 + 5, left + 18, chart::kPatchTopMm - 45 + 15);
    };
    const auto paper = [](const DecodedImage& image) { return mean(image, 100, 0, 180, 3); };
    constexpr int kRed = 0;
    constexpr int kYellow = 5;
    DecodedImage green, red, luminance;
    scanPatches({}, green);
    scanPatches({"--gray-from", "red"}, red);
    scanPatches({"--grey-from", "luminance"}, luminance);
    EXPECT_LT(patch(green, kRed), 0.4 * paper(green)) << "green light: red is dark";
    EXPECT_GT(patch(red, kRed), 0.8 * paper(red)) << "red channel: red vanishes";
    EXPECT_GT(patch(luminance, kYellow), 0.7 * paper(luminance)) << "yellow stays light";
    EXPECT_LT(patch(luminance, kRed), 0.6 * paper(luminance));
}

}  // namespace
}  // namespace kr4v::tool
