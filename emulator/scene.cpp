/*
 * Builds each raw sensor line of the virtual scanner from what lies under the carriage at that
 * line. The constructor loads the document and film once. lightRow fills a per-thread buffer with
 * reflectance under the LEDs or transmittance under the lamp for one carriage line. sampleLine
 * then passes that row to a LineRecipe made by recipe(), which gathers the requested pixels and
 * delivers the output samples. patternValue stands apart from this path and gives fixed values for
 * byte-exact tests.
 */
#include "emulator/scene.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "emulator/document.h"
#include "emulator/line_recipe.h"
#include "emulator/sensor_model.h"

namespace kr4v::virt {

namespace {

// Reflectance (LEDs) or transmittance (lamp) across the whole sensor, one
// value per sensor pixel; reused from line to line on each thread.
std::vector<float>& rowBuffer(int pixels) {
    // thread_local gives each thread its own buffer, so concurrent sampleLine calls never share
    // one. resize keeps the capacity, so repeated lines of the same width do not reallocate. The
    // returned row is overwritten by the same thread's next call.
    thread_local std::vector<float> buffer;
    buffer.resize(pixels);
    return buffer;
}

// Half-open span: first is inside, end is outside. For example, a centre of 7100 lies outside the
// glass span 80..7100.
bool insideSpan(double value, double first, double end) { return value >= first && value < end; }

}  // namespace

Scene::Scene(const SceneOptions& options) : options_(options), sensor_(std::make_unique<SensorModel>(options)) {
    // makeDocument reports failure through error_. The film is tried only if the document loaded,
    // so error_ holds the first failure and film_ stays null after it.
    document_ = makeDocument(options_.document, "chart", options_.documentDpi, error_);
    if (error_.empty()) {
        film_ = makeDocument(options_.film, "wedge", options_.documentDpi, error_);
    }
}

Scene::~Scene() = default;

bool Scene::valid() const { return error_.empty(); }

// What the LEDs light at one carriage line: the calibration strip at home,
// the glass frame, or the document on the glass (lid backing around it).
void Scene::reflectanceRow(int colour, double line600, float* row, int pixels) const {
    // The position tests use the centre of the sensor line. A line600 of 63.4 centres at 63.9,
    // which is below 64, so it sees the strip; 63.6 centres at 64.1, which is past the strip.
    // There is no lower bound, so lines above home also see the strip.
    const double centre = line600 + 0.5;
    const auto uniform = [&](double value) { std::fill(row, row + pixels, static_cast<float>(value)); };
    if (centre < Geometry::kCalibrationStripLastLine + 1) {
        uniform(options_.stripReflectance);
        return;
    }
    // This covers the band between the strip and the glass (centres 64..80) and everything from
    // the glass end (7100) on.
    if (!insideSpan(centre, Geometry::kGlassOriginLine, Geometry::kGlassEndLine)) {
        uniform(options_.frameReflectance);
        return;
    }
    const auto frame = static_cast<float>(options_.frameReflectance);
    // The glass is cut to the sensor width. With the default 5184 pixels, the glass covers pixels
    // 0..5099 and pixels 5100..5183 get the frame.
    const int glassEnd = std::min(pixels, Geometry::kGlassOriginPixel + Geometry::kGlassWidthPixels);
    std::fill(row, row + Geometry::kGlassOriginPixel, frame);
    std::fill(row + glassEnd, row + pixels, frame);
    float* glass = row + Geometry::kGlassOriginPixel;
    const int glassPixels = glassEnd - Geometry::kGlassOriginPixel;
    const auto lid = static_cast<float>(options_.lidReflectance);
    if (document_) {
        // The document row is counted from the glass origin. The lid value fills wherever the
        // document does not reach.
        document_->row(colour, line600 - Geometry::kGlassOriginLine, glass, glassPixels, lid);
    } else {
        std::fill(glass, glass + glassPixels, lid);
    }
}

// What reaches the sensor from the adapter's lamp panel: the open panel
// everywhere along the glass, except the film holder: film inside its frame,
// nothing through the opaque rim around it.
void Scene::transmittanceRow(int colour, double line600, float* row, int pixels) const {
    const double centre = line600 + 0.5;
    const int rim = Geometry::kFilmHolderRim;
    const int frameTop = Geometry::kFilmFrameFirstLine;
    const int frameEnd = frameTop + Geometry::kFilmFrameLines;
    // Past the glass end the lamp panel lights nothing. Before it, including above home, the open
    // panel passes everything (1.0).
    if (centre >= Geometry::kGlassEndLine) {
        std::fill(row, row + pixels, 0.0f);
        return;
    }
    std::fill(row, row + pixels, 1.0f);
    if (!insideSpan(centre, frameTop - rim, frameEnd + rim)) {
        return;
    }
    const int left = Geometry::kFilmFrameLeftPixel;
    const int right = left + Geometry::kFilmFramePixels;
    // The holder spans pixels 1640..2960 (frame 1700..2900 plus the rim on each side). The span is
    // clamped so it never runs past the row.
    const int holderFirst = std::clamp(left - rim, 0, pixels);
    const int holderEnd = std::clamp(right + rim, 0, pixels);
    std::fill(row + holderFirst, row + holderEnd, 0.0f);
    if (!insideSpan(centre, frameTop, frameEnd) || left >= pixels) {
        return;
    }
    // With the defaults the frame width is 2900 - 1700 = 1200 pixels. It is trimmed only if the
    // sensor ends inside the frame.
    const int framePixels = std::min(right, pixels) - left;
    if (film_) {
        film_->row(colour, line600 - frameTop, row + left, framePixels, 1.0f);
    } else {
        std::fill(row + left, row + left + framePixels, 1.0f);
    }
}

LineRecipe Scene::recipe(const LineRequest& request) const {
    // Off means zero counts per exposure unit. Otherwise the lamp or LED table gives this colour's
    // counts per unit on a full reflector or clear film.
    const double perUnit = request.light == Light::Off ? 0.0
                           : (request.light == Light::TransparencyLamp ? options_.lamp : options_.led)[request.colour];
    return LineRecipe(*sensor_, request, perUnit);
}

const float* Scene::lightRow(int colour, double line600, Light light) const {
    const int pixels = sensor_->pixels();
    std::vector<float>& row = rowBuffer(pixels);
    if (light == Light::TransparencyLamp) {
        transmittanceRow(colour, line600, row.data(), pixels);
    } else {
        reflectanceRow(colour, line600, row.data(), pixels);
    }
    return row.data();
}

void Scene::sampleLine(const LineRequest& request, uint16_t* out) const {
    // A zero count writes nothing to out.
    if (request.count == 0) {
        return;
    }
    // A colour outside 0..2 or a missing pixel map yields an all-zero line instead of a sampled
    // one.
    if (request.colour < 0 || request.colour > 2 || request.sensorPixels == nullptr) {
        std::fill(out, out + request.count, uint16_t{0});
        return;
    }
    const LineRecipe line = recipe(request);
    // This is a per-thread buffer for the gathered light values, reused from line to line like
    // rowBuffer.
    thread_local std::vector<float> values;
    const float* lit = nullptr;
    // For dark captures no light row is built, and deliver receives a null lit pointer.
    if (request.light != Light::Off) {
        values.resize(request.count);
        line.gather(lightRow(request.colour, request.line600, request.light), values.data());
        lit = values.data();
    }
    line.deliver(lit, request.serial, out);
}

uint16_t Scene::patternValue(uint32_t row, int colour, uint32_t pixel, bool sixteenBit) {
    // Worked example: pixel 10, row 2, colour 1 gives high = 10 + 6 + 85 = 101. The low byte is 50
    // + 2 + 11 = 63, so the 16-bit value is 101 × 256 + 63 = 25919.
    const uint32_t high = (pixel + 3 * row + 85 * static_cast<uint32_t>(colour)) & 0xFF;
    if (!sixteenBit) {
        return static_cast<uint16_t>(high);
    }
    const uint32_t low = (5 * pixel + row + 11 * static_cast<uint32_t>(colour)) & 0xFF;
    return static_cast<uint16_t>(high << 8 | low);
}

}  // namespace kr4v::virt
