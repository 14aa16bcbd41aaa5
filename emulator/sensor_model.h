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

    // Turns the light reaching each requested pixel (counts on a pixel of
    // response 1, one value per sample) into the samples the front end
    // delivers. A sample index beyond the sensor sees no pixel: only the
    // front end's own level and noise.
    void deliver(const LineRequest& request, const float* light, uint16_t* out) const;

private:
    int pixels_;
    double noiseSigma_;
    uint64_t seed_;
    AnalogFrontEnd afe_;
    std::array<std::vector<float>, 3> response_;
    std::array<std::vector<float>, 3> dark_;
};

}  // namespace kr4v::virt

#endif
