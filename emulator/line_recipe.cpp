/*
 * Precomputes a pixel, slope and no-light bias for each output sample, then turns each line of
 * light values into quantised 8- or 16-bit samples. The constructor fixes the coefficients once.
 * gather picks each sample's light out of a whole-sensor row, and deliver applies the affine step
 * plus per-line noise four samples at a time, with a scalar tail, then clamps and rounds.
 */
#include "emulator/line_recipe.h"

#include <algorithm>
#include <cstring>

#include "emulator/sensor_model.h"

namespace kr4v::virt {

namespace {

// Samples are worked four at a time in the compiler's portable vector types
// (one SSE register), the remainder one by one.
constexpr uint32_t kLanes = 4;
using Floats = float __attribute__((vector_size(kLanes * sizeof(float))));
using Ints = int32_t __attribute__((vector_size(kLanes * sizeof(int32_t))));
using Shorts = uint16_t __attribute__((vector_size(kLanes * sizeof(uint16_t))));
using Bytes = uint8_t __attribute__((vector_size(kLanes * sizeof(uint8_t))));

Floats load(const float* p) {
    Floats v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// run clamps to the sample range first, so for a sample type that matches the recipe's depth this
// narrowing does not wrap.
void store(Ints q, uint16_t* out) {
    const Shorts narrow = __builtin_convertvector(q, Shorts);
    std::memcpy(out, &narrow, sizeof narrow);
}

void store(Ints q, uint8_t* out) {
    const Bytes narrow = __builtin_convertvector(q, Bytes);
    std::memcpy(out, &narrow, sizeof narrow);
}

template <typename Sample>
inline void quantiseOne(float slope, float value, float bias, float noise, float top, Sample* out) {
    float level = slope * value + bias + noise;
    level = level < 0.0f ? 0.0f : level;
    level = level > top ? top : level;
    // level is never negative, so adding one half rounds to nearest.
    *out = static_cast<Sample>(static_cast<int32_t>(level + 0.5f));
}

}  // namespace

LineRecipe::LineRecipe(const SensorModel& sensor, const LineRequest& request, double lightPerUnit)
    : sensor_(sensor),
      colour_(request.colour),
      light_(request.light),
      count_(request.count),
      sixteenBit_(request.sixteenBit),
      pixels_(request.count),
      slope_(request.count),
      bias_(request.count) {
    const AnalogFrontEnd& afe = sensor.frontEnd();
    const double gain = afe.gainFactor(request.afeGain);
    const double bias = afe.bias(request.afeOffset, request.afeGain);
    // 16-bit output is scaled by 257, so the 8-bit full scale 255 maps to 65535.
    const double unit = sixteenBit_ ? 257.0 : 1.0;
    const double lit = light_ == Light::Off ? 0.0 : lightPerUnit * request.exposure;
    const int pixels = sensor.pixels();
    // The range test needs the whole run to fit inside the sensor: with first pixel 100, count 50
    // and 5000 sensor pixels it passes, and each pixel k must then equal 100 + k.
    bool consecutive = count_ > 0 && request.sensorPixels[0] + count_ <= uint32_t(pixels);
    for (uint32_t k = 0; k < count_; ++k) {
        const int pixel = request.sensorPixels[k];
        consecutive = consecutive && pixel == request.sensorPixels[0] + int(k);
        // A sample past the sensor's end reads the last pixel but gets zero slope and no dark
        // signal, so its level is the front end's bias plus noise.
        const bool seen = pixel < pixels;
        pixels_[k] = uint16_t(seen ? pixel : pixels - 1);
        slope_[k] = seen ? float(unit * gain * lit * sensor.response(colour_, pixel)) : 0.0f;
        bias_[k] = float(unit * (bias + (seen ? gain * sensor.darkSignal(colour_, pixel) : 0.0)));
    }
    if (consecutive) contiguousFirst_ = request.sensorPixels[0];
    dark_.assign(count_, 0.0f);
}

void LineRecipe::gather(const float* sensorRow, float* values) const {
    for (uint32_t k = 0; k < count_; ++k) values[k] = sensorRow[pixels_[k]];
}

template <typename Sample>
void LineRecipe::run(const float* values, uint64_t serial, Sample* out) const {
    // With the light off or no values given, the zero line leaves each level as bias plus noise.
    if (light_ == Light::Off || values == nullptr) values = dark_.data();
    const float* noise = sensor_.lineNoise(colour_, serial, count_);
    const float noiseScale = sixteenBit_ ? 257.0f : 1.0f;
    const float top = sixteenBit_ ? 65535.0f : 255.0f;
    const float* slope = slope_.data();
    const float* bias = bias_.data();
    uint32_t k = 0;
    const Floats zero{};
    const Floats ceiling = zero + top;
    for (; k + kLanes <= count_; k += kLanes) {
        Floats level = load(slope + k) * load(values + k) + load(bias + k) + load(noise + k) * noiseScale;
        // Clamps each lane to 0..top before rounding: 254.7 becomes 255 and -3 becomes 0.
        level = level < zero ? zero : level;
        level = level > ceiling ? ceiling : level;
        store(__builtin_convertvector(level + 0.5f, Ints), out + k);
    }
    // The tail handles the count mod 4 leftover samples; count 10 gives two vector steps and then
    // two scalar samples.
    for (; k < count_; ++k) quantiseOne(slope[k], values[k], bias[k], noise[k] * noiseScale, top, out + k);
}

void LineRecipe::deliver(const float* values, uint64_t serial, uint16_t* out) const { run(values, serial, out); }

void LineRecipe::deliver(const float* values, uint64_t serial, uint8_t* out) const { run(values, serial, out); }

}  // namespace kr4v::virt
