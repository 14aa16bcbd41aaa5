// One stream's sensor lines, worked out ahead: for a fixed colour, set of
// output samples (their sensor pixels), exposure, light and AFE codes, each
// sample's level is affine in the light that reaches its pixel,
//
//   level[k] = slope[k] x value[k] + bias[k] + noise
//
// with slope = gain x response x light per unit x exposure and bias = the
// front end's level with no light plus gain x the pixel's dark signal. A
// line is then one multiply-add, the noise and the quantisation per sample,
// in single precision; the coefficients are made once per stream.
//
// Thread-safety: immutable after construction; deliver may be called from
// several threads at once.
#ifndef KR4V_EMULATOR_LINE_RECIPE_H
#define KR4V_EMULATOR_LINE_RECIPE_H

#include <cstdint>
#include <vector>

#include "emulator/scene.h"

namespace kr4v::virt {

class SensorModel;

class LineRecipe {
public:
    // `request` gives colour, exposure, AFE codes, light, sample pixels and
    // width; its line and serial are ignored. `lightPerUnit` is the light's
    // counts per exposure unit on a full reflector for this colour.
    LineRecipe(const SensorModel& sensor, const LineRequest& request, double lightPerUnit);

    uint32_t count() const { return count_; }
    Light light() const { return light_; }
    // First sensor pixel when the samples are consecutive pixels inside the
    // sensor (value rows may then be read in place), else -1.
    int contiguousFirstPixel() const { return contiguousFirst_; }

    // Samples of one line. `values` holds the light reaching each sample's
    // pixel (count() values; may be null when the light is off); `serial`
    // picks the line's noise. 16-bit samples need the uint16_t form.
    void deliver(const float* values, uint64_t serial, uint16_t* out) const;
    void deliver(const float* values, uint64_t serial, uint8_t* out) const;

    // Gathers the light of each sample's pixel from a row of the whole sensor.
    void gather(const float* sensorRow, float* values) const;

private:
    template <typename Sample>
    void run(const float* values, uint64_t serial, Sample* out) const;

    const SensorModel& sensor_;
    int colour_;
    Light light_;
    uint32_t count_;
    bool sixteenBit_;
    int contiguousFirst_ = -1;
    std::vector<uint16_t> pixels_;   // sensor pixel of each sample, clamped into the sensor
    std::vector<float> slope_;       // output units per unit of light
    std::vector<float> bias_;        // output units with no light
    std::vector<float> dark_;        // zeros: the values of a line without light
};

}  // namespace kr4v::virt

#endif
