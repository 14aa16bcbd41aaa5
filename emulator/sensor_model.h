// The contact image sensor of the virtual scanner: one row of 600-dpi pixels,
// each with its own response to light (photo-response non-uniformity: a
// smooth ripple along the row plus per-pixel scatter) and its own dark signal
// (dark-signal non-uniformity), per colour, fixed by the seed; then the
// analogue front end and a little seeded noise per sample.
//
// Thread-safety: immutable after construction.
#ifndef KR4V_EMULATOR_SENSOR_MODEL_H
#define KR4V_EMULATOR_SENSOR_MODEL_H

#include <array>
#include <cstdint>
#include <vector>

#include "emulator/analog_front_end.h"
#include "emulator/scene.h"

namespace kr4v::virt {

class SensorModel {
public:
    explicit SensorModel(const SceneOptions& options);

    int pixels() const { return pixels_; }
    // Relative response of one pixel to light (about 1).
    float response(int colour, int pixel) const { return response_[colour][pixel]; }
    // Dark signal of one pixel, in counts before the front end.
    float darkSignal(int colour, int pixel) const { return dark_[colour][pixel]; }
    const AnalogFrontEnd& frontEnd() const { return afe_; }

    // The noise of `count` consecutive samples of one line, 8-bit levels:
    // near-Gaussian values of the noise sigma, a window into a seeded table
    // at a place that (seed, colour, serial) picks, so a line repeats
    // exactly and two lines of a pixel are independent draws.
    const float* lineNoise(int colour, uint64_t serial, uint32_t count) const;

private:
    int pixels_;
    uint64_t seed_;
    AnalogFrontEnd afe_;
    std::array<std::vector<float>, 3> response_;
    std::array<std::vector<float>, 3> dark_;
    std::vector<float> noise_;
};

}  // namespace kr4v::virt

#endif
