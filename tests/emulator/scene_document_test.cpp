// What the virtual sensor looks at: the calibration strip, the glass frame,
// the built-in chart with its marks where documented, PNG and grey documents,
// and the transparency adapter's lamp and film frame.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "emulator/film_wedge.h"
#include "emulator/page_document.h"
#include "emulator/scene.h"
#include "emulator/test_chart.h"
#include "tests/emulator/scene_test_support.h"

namespace kr4v::virt {
namespace {

using testing::idealOptions;
using testing::reflectanceAtMm;
using testing::valueSeen;

// Tolerance for every reflectance comparison in this file.
constexpr double kTolerance = 0.01;

TEST(SceneGeometry, CalibrationStripLiesAtHomeAndTheFrameBeforeTheGlass) {
    const SceneOptions options = idealOptions();
    const Scene scene(options);
    // Every line a calibration or shading capture may use at the default
    // calibration position 0, at 600 and 1200 dpi.
    for (double line : {0.0, 0.5, 1.0, 39.5, 40.0, 63.0}) {
        EXPECT_NEAR(valueSeen(scene, 1, line, 2000), options.stripReflectance, kTolerance) << line;
    }
    for (double line : {64.0, 79.0}) {
        EXPECT_NEAR(valueSeen(scene, 1, line, 2000), options.frameReflectance, kTolerance) << line;
    }
    EXPECT_NEAR(valueSeen(scene, 1, Geometry::kGlassEndLine, 2000), options.frameReflectance, kTolerance);
    // Right of the glass, still on the sensor.
    EXPECT_NEAR(valueSeen(scene, 1, 1000, Geometry::kGlassWidthPixels + 10), options.frameReflectance, kTolerance);
}

// A corner mark is ink at its point and 1.9 mm off in both axes, and paper 2.2 mm off in one axis.
// A grid cross is ink 2.5 mm along its arms and paper 1.5 mm off diagonally. Grey steps are read
// at their centres in colour 0, and colour patches at their centres in all three colours, 10 mm
// below the top.
TEST(TestChartLayout, MarksAndPatchesLieWhereDocumented) {
    const Scene scene(idealOptions());
    const float paper = chart::kPaper[0];
    const float ink = chart::kInk[0];
    for (const chart::MmPoint& mark : chart::kCornerMarks) {
        SCOPED_TRACE(::testing::Message() << "corner mark " << mark.x << "," << mark.y);
        EXPECT_NEAR(reflectanceAtMm(scene, 1, mark.x, mark.y), ink, kTolerance);
        EXPECT_NEAR(reflectanceAtMm(scene, 1, mark.x - 1.9, mark.y + 1.9), ink, kTolerance);
        EXPECT_NEAR(reflectanceAtMm(scene, 1, mark.x + 2.2, mark.y), paper, kTolerance);
        EXPECT_NEAR(reflectanceAtMm(scene, 1, mark.x, mark.y - 2.2), paper, kTolerance);
    }
    for (int row = 0; row < chart::kGridRows; ++row) {
        for (int column = 0; column < chart::kGridColumns; ++column) {
            const double x = chart::kGridLeftMm + chart::kGridPitchMm * column;
            const double y = chart::kGridTopMm + chart::kGridPitchMm * row;
            SCOPED_TRACE(::testing::Message() << "cross " << x << "," << y);
            EXPECT_NEAR(reflectanceAtMm(scene, 1, x, y), ink, kTolerance);
            EXPECT_NEAR(reflectanceAtMm(scene, 1, x + 2.5, y), ink, kTolerance);
            EXPECT_NEAR(reflectanceAtMm(scene, 1, x, y - 2.5), ink, kTolerance);
            EXPECT_NEAR(reflectanceAtMm(scene, 1, x + 1.5, y + 1.5), paper, kTolerance);
        }
    }
    for (int step = 0; step < 11; ++step) {
        const double x = chart::kGreyLeftMm + chart::kGreyWidthMm * (step + 0.5);
        EXPECT_NEAR(reflectanceAtMm(scene, 0, x, chart::kGreyTopMm + 10), chart::kGreySteps[step], kTolerance)
            << "grey step " << step;
    }
    for (int patch = 0; patch < 6; ++patch) {
        const double x = chart::kPatchLeftMm + chart::kPatchPitchMm * patch + chart::kPatchWidthMm / 2;
        for (int colour = 0; colour < 3; ++colour) {
            EXPECT_NEAR(reflectanceAtMm(scene, colour, x, chart::kPatchTopMm + 10), chart::kPatches[patch][colour],
                        kTolerance)
                << "patch " << patch << " colour " << colour;
        }
    }
}

// Counts the ink runs along a row of samples.
int inkRuns(const std::vector<double>& values) {
    // A sample below 0.44 counts as ink, and a run is counted at each step from paper into ink:
    // 0.9, 0.1, 0.1, 0.9, 0.1 gives 2.
    int runs = 0;
    bool inside = false;
    for (double v : values) {
        const bool dark = v < 0.44;
        runs += dark && !inside;
        inside = dark;
    }
    return runs;
}

TEST(TestChartLayout, MarkEdgesFallOnThePixelWhoseCentreTheyReach) {
    // The top-left mark spans 6 .. 10 mm = 141.7 .. 236.2 600-dpi units from
    // the glass origin: pixels (and lines) 142 .. 235 are ink.
    const Scene scene(idealOptions());
    const int x0 = Geometry::kGlassOriginPixel;
    const int y0 = Geometry::kGlassOriginLine;
    const float paper = chart::kPaper[1];
    const float ink = chart::kInk[1];
    struct Probe {
        int x, y;
        float expected;
    };
    const Probe probes[] = {{141, 200, paper}, {142, 200, ink}, {235, 200, ink}, {236, 200, paper},
                            {200, 141, paper}, {200, 142, ink}, {200, 235, ink}, {200, 236, paper}};
    for (const Probe& p : probes) {
        EXPECT_NEAR(valueSeen(scene, 1, y0 + p.y, x0 + p.x), p.expected, kTolerance) << p.x << "," << p.y;
    }
}

TEST(TestChartLayout, FineLinesResolveAt600DpiInBothDirections) {
    const Scene scene(idealOptions());
    for (int group = 0; group < 4; ++group) {
        const double width = chart::kLineWidthsMm[group];
        const double left = chart::kLineGroupLeftMm + chart::kLineGroupPitchMm * group;
        const double top = chart::kHorizontalLinesTopMm + chart::kHorizontalGroupPitchMm * group;
        std::vector<double> across, down;
        // Steps one 600-dpi pixel (about 0.042 mm) at a time, from 0.5 mm before the group to 0.5
        // mm past ten line widths, across the vertical lines and down the horizontal ones. Each
        // sweep must find exactly kLinesPerGroup ink runs.
        for (double mm = -0.5; mm < 10 * width + 0.5; mm += 25.4 / 600) {
            across.push_back(reflectanceAtMm(scene, 1, left + mm, chart::kVerticalLinesTopMm + 20));
            down.push_back(reflectanceAtMm(scene, 1, chart::kHorizontalLinesLeftMm + 20, top + mm));
        }
        EXPECT_EQ(inkRuns(across), chart::kLinesPerGroup) << "vertical lines of " << width << " mm";
        EXPECT_EQ(inkRuns(down), chart::kLinesPerGroup) << "horizontal lines of " << width << " mm";
    }
}

TEST(SceneDocuments, GreyAndNoDocument) {
    SceneOptions options = idealOptions();
    // A grey:0.5 document reads 0.5 at the top, middle and bottom of the page; with none, the lid
    // shows.
    ASSERT_TRUE(options.set("document", "grey:0.5"));
    const Scene grey(options);
    ASSERT_TRUE(grey.valid());
    for (double y : {0.0, 150.0, 296.0}) {
        EXPECT_NEAR(reflectanceAtMm(grey, 2, 100, y), 0.5, kTolerance) << y;
    }
    ASSERT_TRUE(options.set("document", "none"));
    const Scene lid(options);
    EXPECT_NEAR(reflectanceAtMm(lid, 0, 8, 8), options.lidReflectance, kTolerance);
}

// The built-in page: mostly paper, with a few per cent of ink in thin text
// strokes; paper in the margins, ink in the heading.
TEST(SceneDocuments, PageIsPaperWithLinesOfText) {
    SceneOptions options = idealOptions();
    ASSERT_TRUE(options.set("document", "page"));
    const Scene scene(options);
    ASSERT_TRUE(scene.valid());
    EXPECT_NEAR(reflectanceAtMm(scene, 1, 10, 10), page::kPaper[1], kTolerance);
    EXPECT_NEAR(reflectanceAtMm(scene, 1, 27, 25), page::kInk[1], kTolerance);
    uint64_t ink = 0, paper = 0, total = 0;
    // Reads every 7th line across the glass width and counts exact matches to the paper and ink
    // values; other values count only towards the total. Paper must exceed 80%, and ink must lie
    // between 2% and 15%.
    for (int line = Geometry::kGlassOriginLine; line < Geometry::kGlassEndLine; line += 7) {
        const float* row = scene.lightRow(1, line, Light::Leds);
        for (int p = 0; p < Geometry::kGlassWidthPixels; ++p) {
            ink += row[p] == page::kInk[1];
            paper += row[p] == page::kPaper[1];
            ++total;
        }
    }
    EXPECT_GT(paper, total * 8 / 10);
    EXPECT_GT(ink, total * 2 / 100);
    EXPECT_LT(ink, total * 15 / 100);
}

// Writes a PNG with libpng's simplified writer.
void writePng(const std::string& path, uint32_t width, uint32_t height, uint32_t format,
              const void* pixels) {
    // The simplified writer needs a zeroed png_image with its version set. A row stride of 0 lets
    // libpng derive the stride from width and format. A failing ASSERT here ends only this helper,
    // not the calling test.
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = format;
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, pixels, 0, nullptr)) << image.message;
}

class PngDocumentTest : public ::testing::Test {
protected:
    // The folder name carries the process id so that parallel test processes do not share it.
    // SetUp creates it and TearDown removes it along with its files.
    std::filesystem::path folder_ = std::filesystem::temp_directory_path() /
                                    ("kr4v_scene_png_" + std::to_string(::getpid()));
    void SetUp() override { std::filesystem::create_directories(folder_); }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::string file(const char* name) const { return (folder_ / name).string(); }
};

TEST_F(PngDocumentTest, RgbPixelsAreReflectancesAtTheirDpi) {
    // 3 x 2 pixels at 300 dpi: each covers 2 x 2 sensor pixels and lines.
    const uint8_t rgb[] = {255, 0, 0, 0, 128, 0, 0, 0, 255,  //
                           51, 51, 51, 204, 204, 204, 10, 20, 30};
    writePng(file("doc.png"), 3, 2, PNG_FORMAT_RGB, rgb);
    SceneOptions options = idealOptions();
    ASSERT_TRUE(options.set("document", file("doc.png")));
    ASSERT_TRUE(options.set("document-dpi", "300"));
    const Scene scene(options);
    ASSERT_TRUE(scene.valid()) << scene.error();
    const int origin = Geometry::kGlassOriginLine;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x) {
            for (int colour = 0; colour < 3; ++colour) {
                // At 300 dpi each PNG pixel covers 2 × 2 sensor positions. For x 3, y 1 the index
                // is (0 + 1) × 3 = 3, so colour 1 expects 128 / 255, about 0.50.
                const double expected = rgb[(y / 2 * 3 + x / 2) * 3 + colour] / 255.0;
                EXPECT_NEAR(valueSeen(scene, colour, origin + y, x), expected, kTolerance)
                    << x << "," << y << " colour " << colour;
            }
        }
    }
    // Beyond the image the lid shows.
    EXPECT_NEAR(valueSeen(scene, 1, origin + 4, 0), options.lidReflectance, kTolerance);
    EXPECT_NEAR(valueSeen(scene, 1, origin, 6), options.lidReflectance, kTolerance);
}

TEST_F(PngDocumentTest, SixteenBitGreyKeepsItsValues) {
    const uint16_t grey[] = {65535, 16384, 0, 49151};
    writePng(file("grey16.png"), 2, 2, PNG_FORMAT_LINEAR_Y, grey);
    SceneOptions options = idealOptions();
    ASSERT_TRUE(options.set("document", file("grey16.png")));
    ASSERT_TRUE(options.set("document-dpi", "600"));
    const Scene scene(options);
    ASSERT_TRUE(scene.valid()) << scene.error();
    // At 600 dpi PNG pixels map one to one: i / 2 gives the line offset and i % 2 the pixel. Each
    // 16-bit value divided by 65535 is the expected reflectance.
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(valueSeen(scene, 0, Geometry::kGlassOriginLine + i / 2, i % 2), grey[i] / 65535.0, kTolerance)
            << i;
    }
}

TEST_F(PngDocumentTest, MissingOrBrokenFileMakesTheSceneInvalid) {
    // broken.png holds a short header followed by text, not a decodable image. Both it and the
    // missing file must make the scene invalid, with the path named in the error.
    std::ofstream(file("broken.png")) << "\x89PNG\r\n\x1a\nnot really";
    for (const std::string& path : {file("missing.png"), file("broken.png")}) {
        SceneOptions options;
        ASSERT_TRUE(options.set("document", path));
        const Scene scene(options);
        EXPECT_FALSE(scene.valid()) << path;
        EXPECT_NE(scene.error().find(path), std::string::npos) << scene.error();
    }
}

TEST(SceneAdapter, LampShowsOpenPanelFilmAndHolder) {
    const SceneOptions options = idealOptions();
    const Scene scene(options);
    const auto lamp = [&](double line, int pixel) { return valueSeen(scene, 1, line, pixel, Light::TransparencyLamp); };
    // The adapter's calibration position sees the open panel.
    for (int line = Geometry::kAdapterCalibrationFirstLine; line <= Geometry::kAdapterCalibrationLastLine; line += 50) {
        EXPECT_NEAR(lamp(line, 100), 1.0, kTolerance) << line;
        EXPECT_NEAR(lamp(line, 4000), 1.0, kTolerance) << line;
    }
    const int frameMiddle = Geometry::kFilmFrameFirstLine + Geometry::kFilmFrameLines / 2;
    // The frame splits into eight equal bands across its width, and each band's centre must read
    // its wedge transmittance.
    const int band = Geometry::kFilmFramePixels / 8;
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(lamp(frameMiddle, Geometry::kFilmFrameLeftPixel + band * i + band / 2), wedge::kTransmittance[i],
                    kTolerance)
            << "band " << i;
    }
    // The holder's rim around the frame is opaque; beyond it the panel is open.
    EXPECT_NEAR(lamp(frameMiddle, Geometry::kFilmFrameLeftPixel - 10), 0.0, kTolerance);
    EXPECT_NEAR(lamp(Geometry::kFilmFrameFirstLine - 10, Geometry::kFilmFrameLeftPixel + 100), 0.0, kTolerance);
    // Ten pixels beyond the rim width, left of the frame, the panel reads open (1.0) again.
    EXPECT_NEAR(lamp(frameMiddle, Geometry::kFilmFrameLeftPixel - Geometry::kFilmHolderRim - 10), 1.0, kTolerance);
    // The LEDs see the chart there (a grey step), not the film; with no
    // light, only dark.
    const double xMm = (Geometry::kFilmFrameLeftPixel + band / 2 + 0.5) * 25.4 / 600;
    const double yMm = (frameMiddle + 0.5 - Geometry::kGlassOriginLine) * 25.4 / 600;
    const int step = static_cast<int>((xMm - chart::kGreyLeftMm) / chart::kGreyWidthMm);
    ASSERT_TRUE(yMm > chart::kGreyTopMm && yMm < chart::kGreyTopMm + chart::kGreyHeightMm && step >= 0 && step < 11);
    EXPECT_NEAR(valueSeen(scene, 1, frameMiddle, Geometry::kFilmFrameLeftPixel + band / 2), chart::kGreySteps[step],
                kTolerance);
    EXPECT_NEAR(valueSeen(scene, 1, frameMiddle, Geometry::kFilmFrameLeftPixel + band / 2, Light::Off), 0.0, kTolerance);
}

TEST(SceneAdapter, GreyFilm) {
    SceneOptions options = idealOptions();
    ASSERT_TRUE(options.set("film", "grey:0.25"));
    const Scene scene(options);
    // A grey:0.25 film reads 0.25 under the lamp just inside the frame's corner, in colour 2.
    EXPECT_NEAR(valueSeen(scene, 2, Geometry::kFilmFrameFirstLine + 5, Geometry::kFilmFrameLeftPixel + 5,
                          Light::TransparencyLamp),
                0.25, kTolerance);
}

TEST(ScenePattern, ValuesFollowTheirFormulaAndShowByteOrder) {
    // The 8-bit cases fit pixel + 3 × line + 85 × colour, wrapped to a byte: 4000 + 300 + 170 =
    // 4470 gives 118.
    EXPECT_EQ(Scene::patternValue(0, 0, 0, false), 0);
    EXPECT_EQ(Scene::patternValue(2, 1, 10, false), (10 + 6 + 85) & 0xFF);
    EXPECT_EQ(Scene::patternValue(100, 2, 4000, false), (4000 + 300 + 170) & 0xFF);
    for (uint32_t pixel : {0u, 1u, 77u, 5119u}) {
        for (int colour = 0; colour < 3; ++colour) {
            const uint16_t wide = Scene::patternValue(9, colour, pixel, true);
            EXPECT_EQ(wide >> 8, Scene::patternValue(9, colour, pixel, false));
            EXPECT_EQ(wide & 0xFF, (5 * pixel + 9 + 11 * colour) & 0xFF);
        }
    }
}

}  // namespace
}  // namespace kr4v::virt
