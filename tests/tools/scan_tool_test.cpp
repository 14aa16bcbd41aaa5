// kr4v-scan run as a user runs it, on the virtual scanner with its built-in
// test chart: every mode, depth and format, several resolutions, a
// sub-area, the transparency adapter, a PNG document, and the ways a scan
// can fail. Files are read back with libpng, libtiff and a PNM parser.

#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <cmath>
#include <string>
#include <vector>

#include "decoded_image.h"
#include "emulator/film_wedge.h"
#include "emulator/test_chart.h"
#include "tool_runner.h"

namespace kr4v::tool {
namespace {

using testing::DecodedImage;
using testing::ScratchFolder;
using testing::ToolResult;
using testing::runTool;
namespace chart = virt::chart;

constexpr double kMmPerInch = 25.4;

// The scanned area's top-left corner on the glass, mm.
struct Origin {
    double x = 0;
    double y = 0;
};

// Mean of one channel over a rectangle given in mm on the glass.
double meanMm(const DecodedImage& image, Origin origin, double x0, double y0, double x1, double y1,
              int channel = 0) {
    const auto px = [&](double mm) { return static_cast<long>((mm - origin.x) * image.xDpi / kMmPerInch); };
    const auto py = [&](double mm) { return static_cast<long>((mm - origin.y) * image.yDpi / kMmPerInch); };
    double sum = 0;
    long count = 0;
    for (long y = std::max(0L, py(y0)); y < std::min<long>(image.height, py(y1)); ++y) {
        for (long x = std::max(0L, px(x0)); x < std::min<long>(image.width, px(x1)); ++x) {
            sum += image.at(static_cast<uint32_t>(x), static_cast<uint32_t>(y), channel);
            ++count;
        }
    }
    return count > 0 ? sum / static_cast<double>(count) : -1;
}

// Relative spread of one channel over a rectangle, mm.
double spreadMm(const DecodedImage& image, double x0, double y0, double x1, double y1) {
    const double mean = meanMm(image, {}, x0, y0, x1, y1);
    double sum = 0;
    long count = 0;
    for (long y = static_cast<long>(y0 * image.yDpi / kMmPerInch); y < static_cast<long>(y1 * image.yDpi / kMmPerInch); ++y) {
        for (long x = static_cast<long>(x0 * image.xDpi / kMmPerInch); x < static_cast<long>(x1 * image.xDpi / kMmPerInch); ++x) {
            const double d = image.at(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) - mean;
            sum += d * d;
            ++count;
        }
    }
    return std::sqrt(sum / static_cast<double>(count)) / mean;
}

// Centre 8 x 10 mm of grey step i of the chart.
double greyStep(const DecodedImage& image, int i, Origin origin = {}, int channel = 0) {
    const double left = chart::kGreyLeftMm + chart::kGreyWidthMm * i;
    return meanMm(image, origin, left + 4, chart::kGreyTopMm + 5, left + 12, chart::kGreyTopMm + 15, channel);
}

// Paper beside the top-left corner mark, and the mark itself.
double paper(const DecodedImage& image, int channel = 0) { return meanMm(image, {}, 13, 4, 17, 12, channel); }
double cornerMark(const DecodedImage& image, int channel = 0) { return meanMm(image, {}, 7, 7, 9, 9, channel); }

bool decode(const std::string& path, DecodedImage& image) {
    std::string error;
    const bool ok = testing::decodeImage(path, image, error);
    EXPECT_TRUE(ok) << error;
    return ok;
}

struct ModeCase {
    const char* name;
    const char* mode;
    const char* depth;  // nullptr: not given
    const char* file;
    int channels;
    int bits;
};

void PrintTo(const ModeCase& c, std::ostream* out) { *out << c.name; }

class ScanToolModes : public ::testing::TestWithParam<ModeCase> {};

// A strip of the chart 216 x 75 mm (corner marks, grey steps, colour
// patches) at 75 dpi, linear gamma.
TEST_P(ScanToolModes, WritesTheChartInEveryModeDepthAndFormat) {
    const ModeCase& c = GetParam();
    ScratchFolder folder;
    std::vector<std::string> args = {"--virtual", "--mode", c.mode, "--resolution", "75", "-y", "75",
                                     "-o", folder.file(c.file)};
    if (c.depth != nullptr) args.insert(args.end(), {"--depth", c.depth});
    if (std::string(c.mode) != "lineart") args.insert(args.end(), {"--gamma", "1"});
    const ToolResult result = runTool(args);
    ASSERT_EQ(result.exitStatus, 0) << result.errorText;
    EXPECT_NE(result.errorText.find("at 75 x 75 dpi"), std::string::npos) << result.errorText;
    EXPECT_EQ(folder.entries(), std::vector<std::string>{c.file}) << "no temporary file stays";

    DecodedImage image;
    ASSERT_TRUE(decode(folder.file(c.file), image));
    // The asked width exactly, line art too (no pad to whole bytes); a PDF
    // page rendered by a viewer may gain a pixel from rounding its size.
    const bool rendered = std::string(c.file).ends_with(".pdf");
    EXPECT_NEAR(image.width, 637, rendered ? 1 : 0);
    EXPECT_NEAR(image.height, 221, rendered ? 1 : 0);
    EXPECT_EQ(image.channels, c.channels);
    EXPECT_EQ(image.bits, c.bits);
    if (image.xDpi == 0 && image.yDpi == 0) {
        // PNM has no place for the resolution.
        image.xDpi = image.yDpi = 75;
    }
    EXPECT_NEAR(image.xDpi, 75, 0.1);
    EXPECT_NEAR(image.yDpi, 75, 0.1);

    if (std::string(c.mode) == "lineart") {
        // Black ink on white paper, the right way round, and no dark pad
        // column at the right edge.
        const double white = c.bits == 1 ? 1 : 255;
        EXPECT_LT(cornerMark(image), 0.1 * white);
        EXPECT_GT(paper(image), 0.9 * white);
        EXPECT_GT(greyStep(image, 0), 0.9 * white);   // reflectance 0.90
        EXPECT_LT(greyStep(image, 10), 0.1 * white);  // reflectance 0.02
        EXPECT_GT(meanMm(image, {}, 214.5, 14, 216, 75), 0.9 * white) << "right edge";
        return;
    }
    // Linear gamma: each grey step against the paper as the chart's
    // reflectances say. A 16-bit file read with the wrong byte order fails
    // this and the flatness below.
    // JPEG's quantisation adds a little to the calibration's own spread.
    const std::string file = c.file;
    const bool lossy = file.ends_with(".jpg") || file.ends_with(".jpeg") || file.ends_with(".pdf");
    const double tolerance = lossy ? 0.07 : 0.06;
    for (int ch = 0; ch < c.channels; ++ch) {
        const double white = paper(image, ch);
        ASSERT_GT(white, c.bits == 16 ? 150 * 257.0 : 150.0) << "channel " << ch;
        for (int i = 0; i < 11; ++i) {
            EXPECT_NEAR(greyStep(image, i, {}, ch) / white, chart::kGreySteps[i] / chart::kPaper[0], tolerance)
                << "step " << i << " channel " << ch;
        }
    }
    EXPECT_LT(spreadMm(image, 120, 2, 200, 14), 0.04) << "paper is flat";
    if (c.channels == 3) {
        // Red, green and blue patches: their own channel leads.
        for (int patch = 0; patch < 3; ++patch) {
            const double left = chart::kPatchLeftMm + chart::kPatchPitchMm * patch;
            double level[3];
            for (int ch = 0; ch < 3; ++ch) {
                level[ch] = meanMm(image, {}, left + 6, chart::kPatchTopMm + 5, left + 18, chart::kPatchTopMm + 15, ch);
            }
            for (int ch = 0; ch < 3; ++ch) {
                if (ch == patch) continue;
                EXPECT_GT(level[patch], 4 * level[ch]) << "patch " << patch << " channel " << ch;
            }
        }
    }
}

constexpr ModeCase kModes[] = {
    {"lineart_png", "lineart", nullptr, "page.png", 1, 1},
    {"lineart_tiff", "lineart", nullptr, "page.tif", 1, 1},
    {"lineart_pnm", "lineart", nullptr, "page.pbm", 1, 1},
    {"gray8_png", "gray", "8", "page.png", 1, 8},
    {"gray16_png", "gray", "16", "page.png", 1, 16},
    {"gray16_tiff", "gray", "16", "page.tiff", 1, 16},
    {"gray16_pnm", "gray", "16", "page.pgm", 1, 16},
    {"color8_png", "color", "8", "page.png", 3, 8},
    {"color8_tiff", "color", "8", "page.tif", 3, 8},
    {"color8_pnm", "color", "8", "page.ppm", 3, 8},
    {"color16_png", "color", "16", "page.png", 3, 16},
    {"color16_tiff", "color", "16", "page.tif", 3, 16},
    {"color8_jpeg", "color", "8", "page.jpg", 3, 8},
    // A PDF page rendered by poppler: line art comes back as grey levels.
    {"lineart_pdf", "lineart", nullptr, "page.pdf", 1, 8},
    {"gray8_pdf", "gray", "8", "page.pdf", 1, 8},
    {"color8_pdf", "color", "8", "page.pdf", 3, 8},
};

INSTANTIATE_TEST_SUITE_P(EveryMode, ScanToolModes, ::testing::ValuesIn(kModes),
                         [](const auto& info) { return std::string(info.param.name); });

struct ResolutionCase {
    const char* asked;
    uint32_t xDpi;
    uint32_t yDpi;
};

void PrintTo(const ResolutionCase& c, std::ostream* out) { *out << c.asked << " dpi"; }

class ScanToolResolutions : public ::testing::TestWithParam<ResolutionCase> {};

// A 25.4 x 12.7 mm area (300 x 150 units): its size in pixels follows the
// resolution used, which is reported and tagged in the file.
TEST_P(ScanToolResolutions, ReportsAndTagsTheResolutionUsed) {
    const ResolutionCase& c = GetParam();
    ScratchFolder folder;
    const ToolResult result = runTool({"--virtual", "--mode", "gray", "--resolution", c.asked, "-l", "10", "-t",
                                       "10", "-x", "25.4", "-y", "12.7", "-o", folder.file("r.png")});
    ASSERT_EQ(result.exitStatus, 0) << result.errorText;
    const std::string used = "at " + std::to_string(c.xDpi) + " x " + std::to_string(c.yDpi) + " dpi";
    EXPECT_NE(result.errorText.find(used), std::string::npos) << result.errorText;
    // A resolution the scanner lacks is said, not silently replaced.
    const bool offered = std::to_string(c.xDpi) == c.asked;
    EXPECT_EQ(result.errorText.find("the scanner has no " + std::string(c.asked) + " dpi") != std::string::npos,
              !offered)
        << result.errorText;
    DecodedImage image;
    ASSERT_TRUE(decode(folder.file("r.png"), image));
    EXPECT_EQ(image.width, c.xDpi);
    EXPECT_EQ(image.height, c.yDpi / 2);
    EXPECT_NEAR(image.xDpi, c.xDpi, 0.1);
    EXPECT_NEAR(image.yDpi, c.yDpi, 0.1);
}

INSTANTIATE_TEST_SUITE_P(Several, ScanToolResolutions,
                         ::testing::Values(ResolutionCase{"75", 75, 75}, ResolutionCase{"200", 150, 150},
                                           ResolutionCase{"300", 300, 300}, ResolutionCase{"600", 600, 600},
                                           ResolutionCase{"1200", 1200, 1200}),
                         [](const auto& info) { return std::string(info.param.asked); });

// -l -t move the window: grey steps 5 (0.40) and 6 (0.30) land where the
// chart puts them relative to the sub-area's corner.
TEST(ScanTool, SubAreaStartsAtItsCorner) {
    ScratchFolder folder;
    const Origin origin{100, 15};
    const ToolResult result = runTool({"--virtual", "--mode", "gray", "--gamma", "1", "--resolution", "150", "-l",
                                       "100", "-t", "15", "-x", "40", "-y", "30", "-o", folder.file("sub.png")});
    ASSERT_EQ(result.exitStatus, 0) << result.errorText;
    DecodedImage image;
    ASSERT_TRUE(decode(folder.file("sub.png"), image));
    EXPECT_EQ(image.width, 236u);  // 472 units at 150 dpi
    EXPECT_EQ(image.height, 177u);
    const double step5 = greyStep(image, 5, origin);
    const double step6 = greyStep(image, 6, origin);
    const double above = meanMm(image, origin, 104, 15, 112, 18);  // paper above the steps
    EXPECT_NEAR(step5 / above, 0.40 / 0.85, 0.06);
    EXPECT_NEAR(step6 / above, 0.30 / 0.85, 0.06);
    // The edge between the two steps sits at 116 mm, within 2 pixels.
    const uint32_t edge = static_cast<uint32_t>((116 - origin.x) * 150 / kMmPerInch);
    const uint32_t row = static_cast<uint32_t>((30 - origin.y) * 150 / kMmPerInch);
    EXPECT_GT(image.at(edge - 3, row), image.at(edge + 3, row) + 10);
}

// The transparency adapter: the film's step wedge, clear on the left to
// dense on the right, in 8 bands across its 2-inch frame. With the default
// settings the frame lies at the origin of the transparency area.
TEST(ScanTool, TransparencySourceScansTheFilm) {
    ScratchFolder folder;
    const Origin origin{0, 0};
    const ToolResult result = runTool({"--virtual", "--source", "transparency", "--mode", "gray", "--gamma", "1",
                                       "--resolution", "75", "-t", "0", "-x", "50.8", "-y", "60", "-o",
                                       folder.file("film.png")});
    ASSERT_EQ(result.exitStatus, 0) << result.errorText;
    DecodedImage image;
    ASSERT_TRUE(decode(folder.file("film.png"), image));
    const double bandMm = 50.8 / 8;
    double band[8];
    for (int i = 1; i < 7; ++i) band[i] = meanMm(image, origin, bandMm * i + 1.5, 15, bandMm * (i + 1) - 1.5, 45);
    for (int i = 1; i < 6; ++i) EXPECT_GT(band[i], band[i + 1]) << "band " << i;
    // The wedge's bands 1 and 6 differ 5.7 times in transmittance; the
    // adapter's lamp path is not yet shaded as linearly as the flatbed's.
    EXPECT_GT(band[1] / band[6], 2.5);
}

// A PNG document: its grey values are reflectances at its own dpi.
TEST(ScanTool, PngDocumentIsScannedAsGiven) {
    ScratchFolder folder;
    // 2 x 1 inch at 100 dpi: left half 0.2, right half 0.8.
    const std::string document = folder.file("doc.png");
    {
        FILE* file = std::fopen(document.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_init_io(png, file);
        png_set_IHDR(png, info, 200, 100, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        std::vector<uint8_t> row(200);
        for (int x = 0; x < 200; ++x) row[static_cast<size_t>(x)] = x < 100 ? 51 : 204;
        for (int y = 0; y < 100; ++y) png_write_row(png, row.data());
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
    }
    const ToolResult result =
        runTool({"--virtual=document-dpi=100", "--document", document, "--mode", "gray", "--gamma", "1",
                 "--resolution", "150", "-x", "50.8", "-y", "25.4", "-o", folder.file("scan.png")});
    ASSERT_EQ(result.exitStatus, 0) << result.errorText;
    DecodedImage image;
    ASSERT_TRUE(decode(folder.file("scan.png"), image));
    const double dark = meanMm(image, {}, 3, 5, 22, 20);
    const double light = meanMm(image, {}, 29, 5, 48, 20);
    EXPECT_NEAR(dark / light, 0.25, 0.04);
}

// With no -o the image is a PNM on standard output.
TEST(ScanTool, PnmGoesToStandardOutput) {
    ScratchFolder folder;
    const std::string out = folder.file("stdout.pnm");
    const ToolResult result =
        runTool({"--virtual", "--mode", "gray", "--resolution", "75", "-x", "20", "-y", "10", "-q"}, out);
    ASSERT_EQ(result.exitStatus, 0) << result.errorText;
    EXPECT_EQ(result.errorText, "") << "quiet";
    DecodedImage image;
    ASSERT_TRUE(decode(out, image));
    EXPECT_EQ(image.width, 59u);
    EXPECT_EQ(image.height, 29u);
}

struct FailureCase {
    const char* name;
    std::vector<std::string> args;  // "@" stands for the scratch folder
    int status;
    const char* message;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class ScanToolFailures : public ::testing::TestWithParam<FailureCase> {};

// One line on stderr, a distinct status, and no file left behind.
TEST_P(ScanToolFailures, EndWithOneLineTheirStatusAndNoFile) {
    const FailureCase& c = GetParam();
    ScratchFolder folder;
    mkdir(folder.file("empty-system").c_str(), 0755);
    // A firmware image the scanner's check refuses.
    for (const char* sub : {"bad-system", "bad-system/system32", "bad-system/system32/drivers"}) {
        mkdir(folder.file(sub).c_str(), 0755);
    }
    std::ofstream(folder.file("bad-system/system32/drivers/du4raz.aro")) << std::string(3000, 'x');
    std::vector<std::string> args;
    for (std::string arg : c.args) {
        if (const size_t at = arg.find('@'); at != std::string::npos) arg.replace(at, 1, folder.path());
        args.push_back(arg);
    }
    const ToolResult result = runTool(args);
    EXPECT_EQ(result.exitStatus, c.status) << result.errorText;
    EXPECT_NE(result.errorText.find(c.message), std::string::npos) << result.errorText;
    EXPECT_EQ(result.errorText.rfind("kr4v-scan: ", 0), 0u) << result.errorText;
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"bad-system", "empty-system"}));
}

INSTANTIATE_TEST_SUITE_P(
    Each, ScanToolFailures,
    ::testing::Values(
        FailureCase{"NoScanner", {"--device", "scanner", "-o", "@/x.png"}, 3, "no scanner found"},
        FailureCase{"FirmwareMissing",
                    {"--virtual", "--system-folder", "@/empty-system", "-x", "10", "-y", "10", "-o", "@/x.png"},
                    4,
                    "du4raz.aro not found"},
        FailureCase{"FirmwareRefused",
                    {"--virtual", "--system-folder", "@/bad-system", "-x", "10", "-y", "10", "-o", "@/x.png"},
                    4,
                    "did not take its firmware"},
        // The scan window request refused: calibration cannot capture.
        FailureCase{"CalibrationFailed",
                    {"--virtual=refuse=0x20", "-x", "10", "-y", "10", "-o", "@/x.png"},
                    5,
                    "calibration failed"},
        FailureCase{"OutputNotWritable", {"--virtual", "-o", "@/missing/x.png"}, 7, "cannot write"},
        FailureCase{"AreaPastTheGlass", {"--virtual", "-l", "100", "-x", "150", "-o", "@/x.png"}, 2, "past the glass"},
        FailureCase{"LineArtDepth", {"--virtual", "--mode", "lineart", "--depth", "16", "-o", "@/x.png"}, 2, "depth"},
        FailureCase{"UnknownFormat", {"--virtual", "-o", "@/x.gif"}, 2, "--format"},
        FailureCase{"BadVirtualOptions", {"--virtual=no-such-key=1", "-o", "@/x.png"}, 2, "virtual scanner"},
        FailureCase{"FormatAgainstName", {"--virtual", "--format", "png", "-o", "@/x.tif"}, 2, "does not match"},
        FailureCase{"EmptyOutputName", {"--virtual", "-o", ""}, 2, "-o needs a file name"},
        FailureCase{"ThresholdOutsideLineArt", {"--virtual", "--mode", "grey", "--threshold", "90", "-o", "@/x.png"},
                    2, "--threshold applies to line art"},
        FailureCase{"JpegLineArt", {"--virtual", "--mode", "lineart", "-o", "@/x.jpg"}, 2, "JPEG has no line art"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kr4v::tool
