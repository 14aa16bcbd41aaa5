// Debian's scanimage, a SANE front end nobody here wrote, on the back end
// built as its libsane.so.1 with a virtual scanner in kr4v.conf: the device
// list, the options, scanimage's own conformance test in every mode, depth
// and source, scans in every mode and depth to PNM, PNG and TIFF read back
// against the test chart and against kr4v-scan, square 1200-dpi pixels,
// batches, and Ctrl-C in the middle of a scan.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "emulator/test_chart.h"
#include "scanimage_runner.h"
#include "tools/decoded_image.h"
#include "virtual_record.h"

namespace kr4v::sane {
namespace {

using testing::RunResult;
using testing::SaneSetup;
using tool::testing::DecodedImage;
namespace chart = virt::chart;

constexpr const char* kScanimage = KR4V_SCANIMAGE;
constexpr const char* kScanTool = KR4V_SCAN_TOOL;  // empty when the tool is not built
constexpr const char* kVirtual = "virtual document=chart,warmup-ms=0,park-ms=0";
constexpr double kMmPerInch = 25.4;

// Mean of one channel over a rectangle in mm of the chart (the scan starts
// at the glass origin).
double meanMm(const DecodedImage& image, double dpi, double x0, double y0, double x1, double y1, int channel = 0) {
    const auto px = [&](double mm) { return static_cast<long>(mm * dpi / kMmPerInch); };
    double sum = 0;
    long count = 0;
    for (long y = px(y0); y < std::min<long>(image.height, px(y1)); ++y) {
        for (long x = px(x0); x < std::min<long>(image.width, px(x1)); ++x) {
            sum += image.at(static_cast<uint32_t>(x), static_cast<uint32_t>(y), channel);
            ++count;
        }
    }
    return count > 0 ? sum / static_cast<double>(count) : -1;
}

DecodedImage decoded(const std::string& path) {
    DecodedImage image;
    std::string error;
    EXPECT_TRUE(tool::testing::decodeImage(path, image, error)) << path << ": " << error;
    return image;
}

class ScanimageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(access(kScanimage, X_OK), 0) << kScanimage << " was not taken out of sane-utils";
    }
    static std::string describe(const RunResult& r) {
        return "exit " + std::to_string(r.exitStatus) + (r.timedOut ? " (timed out)" : "") + "\n" + r.errors;
    }
};

TEST_F(ScanimageTest, ListsTheVirtualScannerAndItsOptions) {
    const SaneSetup setup({kVirtual});
    const RunResult list = setup.run(kScanimage, {"-L"});
    ASSERT_EQ(list.exitStatus, 0) << describe(list);
    EXPECT_NE(list.output.find("device `virtual' is a KR4V virtual scanner flatbed scanner"), std::string::npos)
        << list.output;

    const RunResult options = setup.run(kScanimage, {"-d", "virtual", "-A"});
    ASSERT_EQ(options.exitStatus, 0) << describe(options);
    for (const char* expected :
         {"--mode Lineart|Gray|Color [Color]", "--depth 8|16bit [8]", "--resolution 50|75|150|300|600|1200dpi [300]",
          "--source Flatbed|Transparency Adapter [Flatbed]", "--preview[=(yes|no)] [no]", "-l 0..215.9mm [0]",
          "-t 0..297.18mm [0]", "-x 0..215.9mm [215.9]", "-y 0..297.18mm [297.18]", "--threshold 0..100% [inactive]",
          "--custom-gamma[=(yes|no)] [no]", "--gamma-vector-r 0..65535,... [inactive]"}) {
        EXPECT_NE(options.output.find(expected), std::string::npos) << expected << "\n" << options.output;
    }
    // Line art: the threshold comes in, the depth goes out; the adapter's
    // area replaces the glass.
    const RunResult lineArt = setup.run(
        kScanimage, {"-d", "virtual", "--mode", "Lineart", "--source", "Transparency Adapter", "-A"});
    ASSERT_EQ(lineArt.exitStatus, 0) << describe(lineArt);
    for (const char* expected : {"--threshold 0..100% [50]", "--depth 8|16bit [inactive]", "-x 0..50.8mm [50.8]",
                                 "-y 0..76.2mm [76.2]", "--custom-gamma[=(yes|no)] [inactive]"}) {
        EXPECT_NE(lineArt.output.find(expected), std::string::npos) << expected << "\n" << lineArt.output;
    }
}

struct ModeCase {
    const char* name;
    const char* mode;
    const char* depth;  // nullptr for line art
    int channels;
    int bits;
};

constexpr ModeCase kModes[] = {
    {"lineart", "Lineart", nullptr, 1, 1}, {"gray8", "Gray", "8", 1, 8},      {"gray16", "Gray", "16", 1, 16},
    {"color8", "Color", "8", 3, 8},        {"color16", "Color", "16", 3, 16},
};

std::vector<std::string> modeArgs(const ModeCase& c) {
    std::vector<std::string> args = {"-d", "virtual", "--mode", c.mode};
    if (c.depth != nullptr) args.insert(args.end(), {"--depth", c.depth});
    return args;
}

struct ConformanceCase {
    ModeCase mode;
    const char* source;
};

void PrintTo(const ConformanceCase& c, std::ostream* out) { *out << c.mode.name << " " << c.source; }

class ScanimageConformanceTest : public ScanimageTest, public ::testing::WithParamInterface<ConformanceCase> {};

// scanimage -T: its own checks of the parameters and of reads of every size.
TEST_P(ScanimageConformanceTest, PassesTheFrontEndsOwnTest) {
    const ConformanceCase& c = GetParam();
    const SaneSetup setup({kVirtual});
    std::vector<std::string> args = modeArgs(c.mode);
    args.insert(args.end(), {"--source", c.source, "--resolution", "50", "-x", "12", "-y", "6", "-T"});
    const RunResult result = setup.run(kScanimage, args);
    EXPECT_EQ(result.exitStatus, 0) << describe(result);
    EXPECT_NE(result.errors.find("PASS"), std::string::npos) << result.errors;
    EXPECT_EQ(result.errors.find("FAIL"), std::string::npos) << result.errors;
}

std::vector<ConformanceCase> conformanceCases() {
    std::vector<ConformanceCase> cases;
    for (const char* source : {"Flatbed", "Transparency Adapter"}) {
        for (const ModeCase& m : kModes) cases.push_back({m, source});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryModeAndSource, ScanimageConformanceTest, ::testing::ValuesIn(conformanceCases()),
                         [](const auto& info) {
                             return std::string(info.param.mode.name) +
                                    (info.param.source[0] == 'F' ? "_flatbed" : "_adapter");
                         });

struct FormatCase {
    ModeCase mode;
    const char* format;
};

void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.mode.name << " " << c.format; }

class ScanimageFormatTest : public ScanimageTest, public ::testing::WithParamInterface<FormatCase> {};

// A strip of the chart 216 x 75 mm (corner marks, grey steps, colour
// patches) at 75 dpi with a straight gamma vector: each grey step against
// the paper as the chart's reflectances say (a 16-bit file read in the
// wrong byte order fails this), colour patches led by their own channel,
// line art black on white with exactly the requested width.
TEST_P(ScanimageFormatTest, DecodesToTheChart) {
    const FormatCase& c = GetParam();
    const SaneSetup setup({kVirtual});
    const std::string path = setup.file(std::string("page.") + c.format);
    std::vector<std::string> args = modeArgs(c.mode);
    args.insert(args.end(), {"--resolution", "75", "-y", "75", std::string("--format=") + c.format, "-o", path});
    if (c.mode.channels == 1 && c.mode.bits > 1) {
        args.insert(args.end(), {"--custom-gamma=yes", "--gamma-vector", "[0]0-[4095]65535"});
    } else if (c.mode.channels == 3) {
        args.insert(args.end(), {"--custom-gamma=yes"});
        for (const char* v : {"--gamma-vector-r", "--gamma-vector-g", "--gamma-vector-b"}) {
            args.insert(args.end(), {v, "[0]0-[4095]65535"});
        }
    }
    const RunResult result = setup.run(kScanimage, args);
    ASSERT_EQ(result.exitStatus, 0) << describe(result);

    const DecodedImage image = decoded(path);
    EXPECT_EQ(image.width, 637u) << "215.9 mm at 75 dpi, not padded to whole bytes";
    EXPECT_EQ(image.height, 221u);
    EXPECT_EQ(image.channels, c.mode.channels);
    EXPECT_EQ(image.bits, c.mode.bits);
    const double dpi = 75;
    const auto paper = [&](int ch) { return meanMm(image, dpi, 13, 4, 17, 12, ch); };
    const auto mark = [&](int ch) { return meanMm(image, dpi, 7, 7, 9, 9, ch); };
    const auto step = [&](int i, int ch) {
        const double left = chart::kGreyLeftMm + chart::kGreyWidthMm * i;
        return meanMm(image, dpi, left + 4, chart::kGreyTopMm + 5, left + 12, chart::kGreyTopMm + 15, ch);
    };
    if (c.mode.bits == 1) {
        EXPECT_LT(mark(0), 0.1) << "black ink";
        EXPECT_GT(paper(0), 0.9) << "white paper";
        EXPECT_GT(step(0, 0), 0.9);
        EXPECT_LT(step(10, 0), 0.1);
        EXPECT_GT(meanMm(image, dpi, 212, 2, 216, 70), 0.95) << "no black column at the right edge";
        return;
    }
    for (int ch = 0; ch < c.mode.channels; ++ch) {
        const double white = paper(ch);
        ASSERT_GT(white, c.mode.bits == 16 ? 150 * 257.0 : 150.0) << "channel " << ch;
        for (int i = 0; i < 11; ++i) {
            EXPECT_NEAR(step(i, ch) / white, chart::kGreySteps[i] / chart::kPaper[0], 0.06)
                << "step " << i << " channel " << ch;
        }
    }
    if (c.mode.channels == 3) {
        for (int patch = 0; patch < 3; ++patch) {
            const double left = chart::kPatchLeftMm + chart::kPatchPitchMm * patch;
            double level[3];
            for (int ch = 0; ch < 3; ++ch) {
                level[ch] = meanMm(image, dpi, left + 6, chart::kPatchTopMm + 5, left + 18, chart::kPatchTopMm + 15, ch);
            }
            for (int ch = 0; ch < 3; ++ch) {
                if (ch == patch) continue;
                EXPECT_GT(level[patch], 4 * level[ch]) << "patch " << patch << " channel " << ch;
            }
        }
    }
}

std::vector<FormatCase> formatCases() {
    std::vector<FormatCase> cases;
    for (const ModeCase& m : kModes) {
        for (const char* format : {"pnm", "png", "tiff"}) cases.push_back({m, format});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryModeAndFormat, ScanimageFormatTest, ::testing::ValuesIn(formatCases()),
                         [](const auto& info) { return std::string(info.param.mode.name) + "_" + info.param.format; });

// One comparison with the scan tool: a mode, and a window at a resolution.
struct MatchCase {
    ModeCase mode;
    const char* resolution;
    const char* widthMm;
    const char* heightMm;
    uint32_t pixels;  // across, as asked
};

class ScanimageMatchesToolTest : public ScanimageTest, public ::testing::WithParamInterface<MatchCase> {};

void PrintTo(const MatchCase& c, std::ostream* out) { *out << c.mode.name << " at " << c.resolution; }

// The same settings through kr4v-scan and through scanimage give the same
// pixels: the back end adds nothing and loses nothing on the way (the
// driver's own gamma table in both; the common width is compared, as the
// tool may pad line art to whole bytes). At 1200 dpi both widen the
// scanner's 600-dpi rows with the same filter. 8-bit grey alone differs by
// the driver's random dither, seeded from the clock: at most one level, or
// two once widened (the filter's weights add up to 1.19 in magnitude, and
// each side rounds on its own).
TEST_P(ScanimageMatchesToolTest, GivesTheScanToolsPixels) {
    if (std::string(kScanTool).empty()) GTEST_SKIP() << "kr4v-scan is not built";
    const MatchCase& m = GetParam();
    const ModeCase& c = m.mode;
    const SaneSetup setup({kVirtual});
    const std::vector<std::string> window = {"--resolution", m.resolution, "-l", "10", "-t", "5",
                                             "-x", m.widthMm, "-y", m.heightMm};
    std::vector<std::string> args = modeArgs(c);
    args.insert(args.end(), window.begin(), window.end());
    args.insert(args.end(), {"--format=png", "-o", setup.file("sane.png")});
    const RunResult sane = setup.run(kScanimage, args);
    ASSERT_EQ(sane.exitStatus, 0) << describe(sane);

    std::string toolMode = c.mode;
    std::transform(toolMode.begin(), toolMode.end(), toolMode.begin(), [](char ch) { return std::tolower(ch); });
    std::vector<std::string> toolArgs = {"--virtual=warmup-ms=0,park-ms=0", "--quiet", "--mode", toolMode};
    toolArgs.insert(toolArgs.end(), window.begin(), window.end());
    toolArgs.insert(toolArgs.end(), {"-o", setup.file("tool.png")});
    if (c.depth != nullptr) toolArgs.insert(toolArgs.end(), {"--depth", c.depth});
    const RunResult tool = setup.run(kScanTool, toolArgs);
    ASSERT_EQ(tool.exitStatus, 0) << describe(tool);

    const DecodedImage a = decoded(setup.file("sane.png"));
    const DecodedImage b = decoded(setup.file("tool.png"));
    ASSERT_EQ(a.height, b.height);
    ASSERT_EQ(a.channels, b.channels);
    ASSERT_EQ(a.bits, b.bits);
    EXPECT_EQ(a.width, m.pixels);
    ASSERT_LE(a.width, b.width);
    const bool widened = std::string(m.resolution) == "1200";
    const int tolerance = c.channels == 1 && c.bits == 8 ? (widened ? 2 : 1) : 0;
    long beyond = 0;
    double sum = 0;
    for (uint32_t y = 0; y < a.height; ++y) {
        for (uint32_t x = 0; x < a.width; ++x) {
            for (int ch = 0; ch < a.channels; ++ch) {
                const int d = a.at(x, y, ch) - b.at(x, y, ch);
                beyond += std::abs(d) > tolerance;
                sum += d;
            }
        }
    }
    EXPECT_EQ(beyond, 0);
    // 8-bit grey is dithered from a seed of the clock in seconds, taken anew
    // for every row, so all rows of a second share one noise pattern: the
    // mean of a few hundred columns then moves by a few hundredths of a level
    // from scan to scan. An offset between the two would be a level or more.
    const double offsetTolerance = tolerance > 0 ? 0.2 : 0.05;
    EXPECT_NEAR(sum / (static_cast<double>(a.width) * a.height * a.channels), 0, offsetTolerance)
        << "no offset between the two";
}

std::vector<MatchCase> matchCases() {
    std::vector<MatchCase> cases;
    for (const ModeCase& m : kModes) {
        cases.push_back({m, "75", "120", "40", 354});  // 120 mm at 75 dpi
        cases.push_back({m, "1200", "10", "4", 472});  // 118 units: 236 pixels scanned, doubled
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryMode, ScanimageMatchesToolTest, ::testing::ValuesIn(matchCases()),
                         [](const auto& info) {
                             return std::string(info.param.mode.name) + "_" + info.param.resolution + "dpi";
                         });

// At 1200 dpi the scanner gives 600 x 1200; the back end widens the across
// axis with a filter, so a grid cross of the chart (arms 6 mm, 0.5 mm
// thick) is as wide as it is tall, and the file says 1200 x 1200.
TEST_F(ScanimageTest, TwelveHundredDpiHasSquarePixels) {
    const SaneSetup setup({kVirtual});
    const double cx = chart::kGridLeftMm, cy = chart::kGridTopMm;
    const RunResult result = setup.run(
        kScanimage, {"-d", "virtual", "--mode", "Gray", "--resolution", "1200", "-l", std::to_string(cx - 4), "-t",
                     std::to_string(cy - 4), "-x", "8", "-y", "8", "--format=png", "-o", setup.file("cross.png")});
    ASSERT_EQ(result.exitStatus, 0) << describe(result);
    const DecodedImage image = decoded(setup.file("cross.png"));
    EXPECT_NEAR(image.width, 8 * 1200 / kMmPerInch, 3);
    EXPECT_NEAR(image.height, 8 * 1200 / kMmPerInch, 3);
    EXPECT_NEAR(image.xDpi, 1200, 1);
    EXPECT_NEAR(image.yDpi, 1200, 1);
    // Dark pixels of the row and the column through the centre of the cross.
    const uint32_t midX = image.width / 2, midY = image.height / 2;
    const uint16_t dark = 100;
    uint32_t across = 0, down = 0, armThicknessAcross = 0, armThicknessDown = 0;
    for (uint32_t x = 0; x < image.width; ++x) across += image.at(x, midY) < dark;
    for (uint32_t y = 0; y < image.height; ++y) down += image.at(midX, y) < dark;
    // The thickness of each arm, 2 mm out from the centre.
    const uint32_t out = static_cast<uint32_t>(2 * 1200 / kMmPerInch);
    for (uint32_t y = 0; y < image.height; ++y) armThicknessAcross += image.at(midX + out, y) < dark;
    for (uint32_t x = 0; x < image.width; ++x) armThicknessDown += image.at(x, midY + out) < dark;
    const double arm = 2 * chart::kCrossArmMm * 1200 / kMmPerInch;
    const double thick = chart::kCrossThicknessMm * 1200 / kMmPerInch;
    EXPECT_NEAR(across, arm, 6);
    EXPECT_NEAR(down, arm, 6);
    EXPECT_NEAR(armThicknessAcross, thick, 4);
    EXPECT_NEAR(armThicknessDown, thick, 4);
    EXPECT_LE(std::abs(static_cast<int>(across) - static_cast<int>(down)), 4) << "round, not stretched";
}

TEST_F(ScanimageTest, BatchWritesThreePages) {
    const SaneSetup setup({kVirtual});
    const RunResult result = setup.run(kScanimage, {"-d", "virtual", "--mode", "Gray", "--resolution", "50", "-x",
                                                    "30", "-y", "20", "--batch=" + setup.file("page%d.pnm"),
                                                    "--batch-count=3"});
    ASSERT_EQ(result.exitStatus, 0) << describe(result);
    std::vector<uint16_t> first;
    for (int page = 1; page <= 4; ++page) {
        const std::string path = setup.file("page" + std::to_string(page) + ".pnm");
        if (page == 4) {
            EXPECT_NE(access(path.c_str(), F_OK), 0) << "only three pages";
            break;
        }
        const DecodedImage image = decoded(path);
        EXPECT_EQ(image.width, 59u) << page;
        EXPECT_EQ(image.height, 39u) << page;
    }
}

// Ctrl-C while rows arrive: scanimage cancels through the back end, ends by
// itself, and the virtual scanner's record shows the scan stopped and the
// carriage parked at home.
TEST_F(ScanimageTest, InterruptMidScanEndsCleanlyAndParks) {
    const SaneSetup setup({kVirtual});
    const pid_t pid = setup.start(kScanimage, {"-d", "virtual", "--mode", "Color", "--resolution", "600", "-p",
                                               "--format=pnm", "-o", setup.file("page.pnm")});
    ASSERT_GT(pid, 0);
    // Wait for rows to flow (the progress passes 1%), then interrupt.
    bool flowing = false;
    for (int i = 0; i < 600 && !flowing; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const std::string errors = testing::readFile(setup.file("stderr.txt"));
        flowing = errors.find("Progress: 1.") != std::string::npos || errors.find("Progress: 2.") != std::string::npos;
    }
    ASSERT_TRUE(flowing) << testing::readFile(setup.file("stderr.txt"));
    kill(pid, SIGINT);
    const RunResult result = setup.wait(pid, 60);
    EXPECT_FALSE(result.timedOut) << "no hang";
    EXPECT_LT(result.exitStatus, 128) << "ended by itself, not by the signal";
    EXPECT_NE(result.errors.find("cancelled"), std::string::npos) << result.errors;

    const testing::VirtualRecord record = testing::parseRecord(testing::readFile(setup.recordPath()));
    ASSERT_TRUE(record.taken) << "the back end unplugged the virtual scanner at exit";
    EXPECT_FALSE(record.scanStarted);
    EXPECT_FALSE(record.streaming);
    ASSERT_FALSE(record.commands.empty());
    EXPECT_EQ(record.commands.back(), 0x24) << "the last command was the park";
    EXPECT_NE(std::find(record.blockCommands.begin(), record.blockCommands.end(), 0x41), record.blockCommands.end())
        << "the stop block was sent";
    EXPECT_EQ(record.carriageLine, 0) << "the carriage is home";
}

}  // namespace
}  // namespace kr4v::sane
