#include "emulator/sensor_model.h"

#include <cmath>

#include "emulator/seeded_noise.h"

namespace kr4v::virt {

namespace {

// Each colour's ripple is shifted, as the three LEDs light the rod lens
// from slightly different angles.
constexpr double kRipplePhase[3] = {0.0, 1.0, 2.0};
// Keys that keep the seeded streams apart.
enum StreamKey : uint64_t { kResponseStream = 1, kDarkStream = 2, kNoiseStream = 3, kNoisePlaceStream = 4 };
// Noise values drawn once per sensor; a line of up to this many samples
// reads a window of them (a line has at most 65535 samples).
constexpr uint32_t kNoiseValues = 1u << 17;

}  // namespace

SensorModel::SensorModel(const SceneOptions& options)
    : pixels_(options.sensorPixels),
      seed_(options.seed),
      afe_{options.gainSlope, options.darkLevel, options.offsetStep},
      noise_(kNoiseValues, 0.0f) {
    for (int colour = 0; colour < 3; ++colour) {
        response_[colour].resize(pixels_);
        dark_[colour].resize(pixels_);
        for (int pixel = 0; pixel < pixels_; ++pixel) {
            double ripple = options.prnuSmooth * std::sin(pixel / options.prnuPeriod + kRipplePhase[colour]);
            double scatter = 2.0 * options.prnuScatter *
                             centredUniform(hashKey(seed_, kResponseStream, colour, pixel));
            response_[colour][pixel] = static_cast<float>(1.0 + ripple + scatter);
            double darkScatter = 2.0 * options.dsnuScatter *
                                 centredUniform(hashKey(seed_, kDarkStream, colour, pixel));
            dark_[colour][pixel] = static_cast<float>(std::max(0.0, options.dsnuLevel + darkScatter));
        }
    }
    if (options.noiseSigma > 0) {
        const uint64_t key = hashKey(seed_, kNoiseStream, 0, 0);
        for (uint32_t i = 0; i < kNoiseValues; ++i) {
            noise_[i] = static_cast<float>(options.noiseSigma * unitGaussian(mixBits(key + i)));
        }
    }
}

const float* SensorModel::lineNoise(int colour, uint64_t serial, uint32_t count) const {
    const uint64_t places = count < kNoiseValues ? kNoiseValues - count + 1 : 1;
    return noise_.data() + hashKey(seed_, kNoisePlaceStream, colour, serial) % places;
}

}  // namespace kr4v::virt
