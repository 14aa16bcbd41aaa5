#include "emulator/sensor_model.h"

#include <cmath>

#include "emulator/seeded_noise.h"

namespace kr4v::virt {

namespace {

// Each colour's ripple is shifted, as the three LEDs light the rod lens
// from slightly different angles.
constexpr double kRipplePhase[3] = {0.0, 1.0, 2.0};
// Keys that keep the seeded streams apart.
enum StreamKey : uint64_t { kResponseStream = 1, kDarkStream = 2, kNoiseStream = 3 };

}  // namespace

SensorModel::SensorModel(const SceneOptions& options)
    : pixels_(options.sensorPixels),
      noiseSigma_(options.noiseSigma),
      seed_(options.seed),
      afe_{options.gainSlope, options.darkLevel, options.offsetStep} {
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
}

void SensorModel::deliver(const LineRequest& request, const float* light, uint16_t* out) const {
    const int colour = request.colour;
    const double gain = afe_.gainFactor(request.afeGain);
    const double bias = afe_.bias(request.afeOffset, request.afeGain);
    const uint64_t lineKey = hashKey(seed_, kNoiseStream, colour, request.serial);
    for (uint32_t i = 0; i < request.count; ++i) {
        const int pixel = request.sensorPixels[i];
        double signal = 0;
        if (pixel < pixels_) {
            signal = light[i] * response_[colour][pixel] + dark_[colour][pixel];
        }
        double noise = noiseSigma_ > 0 ? noiseSigma_ * unitGaussian(mixBits(lineKey + pixel)) : 0.0;
        out[i] = AnalogFrontEnd::quantise(signal * gain + bias + noise, request.sixteenBit);
    }
}

}  // namespace kr4v::virt
