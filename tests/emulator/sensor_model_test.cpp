// The virtual sensor's numbers: response non-uniformity, dark level against
// the offset code, gain, clamping, sample widths, noise and repeatability.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "emulator/scene.h"
#include "emulator/sensor_model.h"
#include "tests/emulator/scene_test_support.h"

namespace kr4v::virt {
namespace {

using testing::pixelRange;

// Every capture samples this carriage line. The first test builds its expected flat level with
// stripReflectance, so this line has to lie over the strip.
constexpr double kStripLine = 10;
// Sensor pixels 0..5119, used by every capture that names no pixel list of its own.
const std::vector<uint16_t> kAllPixels = pixelRange(0, 5120);

// The defaults are green (colour 1, the slot led-green sets), gain code 0, exposure 200 and 8-bit
// samples. Offset 32 is the code at which the dark level is 18 plus the DSNU level. Serial 0 fixes
// the noise: the same serial reproduces the same line.
struct Capture {
    int colour = 1;
    uint8_t offset = 32;
    uint8_t gain = 0;
    uint16_t exposure = 200;
    Light light = Light::Leds;
    bool sixteenBit = false;
    uint64_t serial = 0;
};

// Fills one LineRequest on kStripLine and lets the scene write one sample per requested pixel into
// out. The result has as many entries as pixels.
std::vector<uint16_t> capture(const Scene& scene, const Capture& c, const std::vector<uint16_t>& pixels = kAllPixels) {
    LineRequest request;
    request.colour = c.colour;
    request.line600 = kStripLine;
    request.exposure = c.exposure;
    request.afeOffset = c.offset;
    request.afeGain = c.gain;
    request.light = c.light;
    request.sensorPixels = pixels.data();
    request.count = static_cast<uint32_t>(pixels.size());
    request.sixteenBit = c.sixteenBit;
    request.serial = c.serial;
    std::vector<uint16_t> out(pixels.size());
    scene.sampleLine(request, out.data());
    return out;
}

// An empty vector would give 0.0/0.0, which is NaN; every caller here passes at least one sample.
double mean(const std::vector<uint16_t>& values) {
    double sum = 0;
    for (uint16_t v : values) sum += v;
    return sum / values.size();
}

TEST(SensorModel, FlatWhiteVariesByThePixelResponseWithinItsSpread) {
    // With noise and DSNU off, only the pixel response non-uniformity is left to vary the line.
    SceneOptions options;
    options.noiseSigma = 0;
    options.dsnuLevel = 0;
    options.dsnuScatter = 0;
    const Scene scene(options);
    for (int colour = 0; colour < 3; ++colour) {
        Capture c;
        c.colour = colour;
        c.sixteenBit = true;
        const std::vector<uint16_t> line = capture(scene, c);
        const double flat = options.led[colour] * c.exposure * options.stripReflectance;
        double low = 1e9, high = 0, sum = 0;
        for (uint16_t v : line) {
            // Dividing by 257 puts the 16-bit sample on the 8-bit scale. Subtracting the dark
            // level and dividing by led × exposure × stripReflectance leaves the pixel's relative
            // response, where 1.0 is the ideal.
            const double relative = (v / 257.0 - options.darkLevel) / flat;
            low = std::min(low, relative);
            high = std::max(high, relative);
            sum += relative;
        }
        SCOPED_TRACE(colour);
        EXPECT_NEAR(sum / line.size(), 1.0, 0.02);
        // The ripple (8 %) and the scatter (3 %) both show, and nothing more.
        EXPECT_LT(low, 0.93);
        EXPECT_GT(high, 1.07);
        // The bounds allow ripple plus scatter plus a 0.5 % margin, which is 0.885 to 1.115.
        EXPECT_GT(low, 1 - 0.08 - 0.03 - 0.005);
        EXPECT_LT(high, 1 + 0.08 + 0.03 + 0.005);
    }
}

TEST(SensorModel, ColoursHaveTheirOwnNonUniformity) {
    const SensorModel sensor{SceneOptions{}};
    int differing = 0;
    for (int pixel = 0; pixel < 5120; ++pixel) {
        // Counts the pixels whose red and green responses differ by more than 0.01. More than half
        // of the 5120 must differ.
        differing += std::abs(sensor.response(0, pixel) - sensor.response(1, pixel)) > 0.01f;
    }
    EXPECT_GT(differing, 2560);
}

TEST(SensorModel, DarkLevelFollowsTheOffsetCode) {
    const SceneOptions options;
    const Scene scene(options);
    struct Case {
        uint8_t offset;
        double expected;  // mean dark level, 8-bit scale
    };
    const double dsnu = options.dsnuLevel;
    // Offset 32 is the reference, and each code away from it moves the dark level by 4 on the
    // 8-bit scale. So 28 gives −16, 40 gives 8 × 4 = 32 and 63 gives 31 × 4 = 124. Code 1 would
    // land at 18 − 124 plus the DSNU level, which is below zero, so it reads 0.
    const Case cases[] = {
        {1, 0},                       // far below zero: clamped
        {28, 18 - 16 + dsnu},
        {32, 18 + dsnu},
        {40, 18 + 32 + dsnu},
        {63, 18 + 124 + dsnu},
        {64, 18 + 124 + dsnu},        // a 6-bit register: codes above 63 act as 63
        {200, 18 + 124 + dsnu},
    };
    for (const Case& k : cases) {
        Capture c;
        c.offset = k.offset;
        c.light = Light::Off;
        c.sixteenBit = true;
        SCOPED_TRACE(static_cast<int>(k.offset));
        EXPECT_NEAR(mean(capture(scene, c)) / 257.0, k.expected, 0.1);
    }
}

TEST(SensorModel, DarkCaptureSeesNoLightWhateverTheExposure) {
    const Scene scene{SceneOptions{}};
    Capture dim;
    dim.light = Light::Off;
    dim.exposure = 10;
    Capture bright = dim;
    bright.exposure = 60000;
    // Both captures use serial 0, so even the noise must match. Any dependence of a dark line on
    // exposure would show as a difference.
    EXPECT_EQ(capture(scene, dim), capture(scene, bright));
}

TEST(SensorModel, GainRaisesTheWhiteLevelMonotonically) {
    const Scene scene{SceneOptions{}};
    double previous = 0;
    // The strict increase over all 64 codes also requires that exposure 150 never clips the line
    // at the top: a fully clipped line would give equal means.
    for (int gain = 0; gain <= 63; ++gain) {
        Capture c;
        c.gain = static_cast<uint8_t>(gain);
        c.exposure = 150;
        c.sixteenBit = true;
        const double level = mean(capture(scene, c));
        EXPECT_GT(level, previous) << "gain " << gain;
        previous = level;
    }
}

// The gain amplifies about mid-scale (128): a raised gain lowers the dark
// level and raises white by the same factor, and leaves mid-scale in place.
TEST(SensorModel, GainSpreadsLevelsAboutMidScale) {
    // The ideal options remove PRNU, DSNU and noise, so the mean follows the front end alone.
    SceneOptions options = testing::idealOptions();
    const Scene scene(options);
    const SensorModel sensor(options);
    const AnalogFrontEnd& afe = sensor.frontEnd();
    struct Case {
        uint8_t offset;
        uint16_t exposure;
        Light light;
    };
    const Case cases[] = {{56, 200, Light::Off}, {32, 200, Light::Leds}, {40, 120, Light::Leds}, {20, 250, Light::Leds}};
    for (const Case& k : cases) {
        Capture c;
        c.offset = k.offset;
        c.exposure = k.exposure;
        c.light = k.light;
        c.sixteenBit = true;
        const double atZero = mean(capture(scene, c)) / 257.0;
        for (uint8_t gain : {uint8_t{2}, uint8_t{24}, uint8_t{63}}) {
            c.gain = gain;
            const double level = mean(capture(scene, c)) / 257.0;
            SCOPED_TRACE(::testing::Message() << "offset " << int(k.offset) << " gain " << int(gain));
            // At gain code 0 a level lying d below mid-scale must lie gainFactor(gain) × d below
            // it at the raised code. For example, a dark level 20 below 128 moves further down,
            // while a white level above 128 moves up by the same factor.
            EXPECT_NEAR(level - 128, afe.gainFactor(gain) * (atZero - 128), 0.05);
        }
    }
}

// over saturates at offset 63, gain 63 and exposure 5000. under uses offset 1 with the light off,
// which lies below zero. At both widths every sample must clip to the top (255 or 65535) or to 0.
TEST(SensorModel, SamplesClampToTheirRange) {
    const Scene scene{SceneOptions{}};
    Capture over;
    over.exposure = 5000;
    over.gain = 63;
    over.offset = 63;
    Capture under;
    under.offset = 1;
    under.light = Light::Off;
    for (bool wide : {false, true}) {
        over.sixteenBit = under.sixteenBit = wide;
        const uint16_t top = wide ? 65535 : 255;
        const std::vector<uint16_t> high = capture(scene, over);
        const std::vector<uint16_t> low = capture(scene, under);
        EXPECT_TRUE(std::all_of(high.begin(), high.end(), [&](uint16_t v) { return v == top; })) << wide;
        EXPECT_TRUE(std::all_of(low.begin(), low.end(), [](uint16_t v) { return v == 0; })) << wide;
    }
}

TEST(SensorModel, SixteenBitSamplesAreEightBitTimes257WithinRounding) {
    const Scene scene{SceneOptions{}};
    for (Light light : {Light::Leds, Light::Off}) {
        Capture c;
        c.light = light;
        c.serial = 7;
        const std::vector<uint16_t> narrow = capture(scene, c);
        c.sixteenBit = true;
        const std::vector<uint16_t> wide = capture(scene, c);
        for (size_t i = 0; i < narrow.size(); ++i) {
            // A 16-bit sample within 129 of the 8-bit value × 257 is within half an 8-bit step
            // (257 / 2 ≈ 128.5). Both widths come from the same level and the same noise, since
            // both use serial 7.
            ASSERT_LE(std::abs(wide[i] - narrow[i] * 257), 129) << "pixel " << i;
        }
    }
}

TEST(SensorModel, NoiseIsSeededAndHasItsSigma) {
    SceneOptions options;
    const Scene scene(options);
    Capture c;
    c.sixteenBit = true;
    c.serial = 100;
    const std::vector<uint16_t> first = capture(scene, c);
    EXPECT_EQ(first, capture(scene, c)) << "same serial, same line";
    // A second Scene built from the same options must reproduce the line, so the noise depends
    // only on the seed and the serial.
    EXPECT_EQ(first, capture(Scene(options), c)) << "same seed, same scanner";
    c.serial = 101;
    const std::vector<uint16_t> next = capture(scene, c);
    double sumSquares = 0;
    for (size_t i = 0; i < first.size(); ++i) {
        // Dividing by 257 puts the difference on the 8-bit scale, the scale noiseSigma is compared
        // on.
        const double d = (first[i] - next[i]) / 257.0;
        sumSquares += d * d;
    }
    // The difference of two independent lines has sigma x sqrt(2).
    EXPECT_NEAR(std::sqrt(sumSquares / first.size() / 2), options.noiseSigma, 0.05);

    options.seed = 2;
    c.serial = 100;
    // Only the seed changes here, yet the line at serial 100 must differ.
    EXPECT_NE(first, capture(Scene(options), c)) << "another seed, another sensor";
}

TEST(SensorModel, SamplesBeyondTheSensorSeeOnlyTheFrontEnd) {
    SceneOptions options;
    options.noiseSigma = 0;
    const Scene scene(options);
    // sensorPixels itself is the first index past the sensor. 65535 is the largest index a request
    // can name.
    const std::vector<uint16_t> outside{static_cast<uint16_t>(options.sensorPixels),
                                        static_cast<uint16_t>(options.sensorPixels + 500), 65535};
    Capture c;
    c.exposure = 60000;
    for (uint16_t v : capture(scene, c, outside)) {
        // With noise off, 18 is the dark level at offset 32 without any DSNU. Exposure 60000 adds
        // no light, so these indices get no per-pixel terms at all.
        EXPECT_EQ(v, 18);
    }
}

TEST(SensorModel, AColourOutsideTheThreeDeliversZeros) {
    const Scene scene{SceneOptions{}};
    for (int colour : {-1, 3, 255}) {
        Capture c;
        c.colour = colour;
        const std::vector<uint16_t> line = capture(scene, c);
        // Colours outside 0..2 yield zeros, not even the dark level.
        EXPECT_TRUE(std::all_of(line.begin(), line.end(), [](uint16_t v) { return v == 0; })) << colour;
    }
}

}  // namespace
}  // namespace kr4v::virt
