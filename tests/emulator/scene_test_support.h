// Helpers for the scene tests: an ideal sensor (no non-uniformity, no noise)
// that turns a sample straight back into the reflectance it saw, and a way to
// look at one point of the virtual glass.
#ifndef KR4V_TESTS_EMULATOR_SCENE_TEST_SUPPORT_H
#define KR4V_TESTS_EMULATOR_SCENE_TEST_SUPPORT_H

#include <cmath>
#include <numeric>
#include <vector>

#include "emulator/scene.h"

namespace kr4v::virt::testing {

constexpr uint16_t kProbeExposure = 250;

inline SceneOptions idealOptions() {
    SceneOptions options;
    options.prnuSmooth = 0;
    options.prnuScatter = 0;
    options.dsnuLevel = 0;
    options.dsnuScatter = 0;
    options.noiseSigma = 0;
    return options;
}

inline std::vector<uint16_t> pixelRange(uint16_t first, uint16_t count) {
    std::vector<uint16_t> pixels(count);
    std::iota(pixels.begin(), pixels.end(), first);
    return pixels;
}

// One line of 16-bit samples at gain code 0 and offset 32.
inline std::vector<uint16_t> sampleLine16(const Scene& scene, int colour, double line600,
                                          const std::vector<uint16_t>& pixels, Light light = Light::Leds,
                                          uint16_t exposure = kProbeExposure) {
    LineRequest request;
    request.colour = colour;
    request.line600 = line600;
    request.exposure = exposure;
    request.afeGain = 0;
    request.light = light;
    request.sensorPixels = pixels.data();
    request.count = static_cast<uint32_t>(pixels.size());
    request.sixteenBit = true;
    std::vector<uint16_t> out(pixels.size());
    scene.sampleLine(request, out.data());
    return out;
}

// What an ideal sensor saw at one sensor pixel and carriage line: the
// reflectance (LEDs) or transmittance (lamp), recovered from the sample.
inline double valueSeen(const Scene& scene, int colour, double line600, int pixel, Light light = Light::Leds) {
    const std::vector<uint16_t> pixels{static_cast<uint16_t>(pixel)};
    const double level = sampleLine16(scene, colour, line600, pixels, light)[0] / 257.0;
    const SceneOptions& o = scene.options();
    const double perUnit = (light == Light::TransparencyLamp ? o.lamp : o.led)[colour];
    return (level - o.darkLevel) / (perUnit * kProbeExposure);
}

// The same for a point given in mm from the glass origin.
inline double reflectanceAtMm(const Scene& scene, int colour, double xMm, double yMm) {
    const auto pixel = static_cast<int>(std::floor(xMm * 600 / 25.4)) + Geometry::kGlassOriginPixel;
    const double line = std::floor(yMm * 600 / 25.4) + Geometry::kGlassOriginLine;
    return valueSeen(scene, colour, line, pixel);
}

}  // namespace kr4v::virt::testing

#endif
