#pragma once
// Resamples rows of interleaved samples along their length: a row of
// `inPixels` pixels becomes one of `outPixels` pixels, each output sample a
// weighted sum of its neighbours under a cubic convolution kernel (a = -1/2,
// which reproduces straight ramps exactly). Edges repeat the first and last
// pixel. Downsampling widens the kernel to the input spacing, so it also
// filters.
//
// The weights are worked out once per geometry; resample() is then only
// fixed-point sums. Reentrant: resample() is const.

#include <cstdint>
#include <span>
#include <vector>

namespace kr4v::sane {

class RowResampler {
public:
    RowResampler(uint32_t inPixels, uint32_t outPixels, uint32_t channels);

    uint32_t inPixels() const { return inPixels_; }
    uint32_t outPixels() const { return outPixels_; }
    uint32_t channels() const { return channels_; }

    // `in` holds inPixels x channels samples, `out` outPixels x channels.
    void resample(std::span<const uint8_t> in, std::span<uint8_t> out) const;
    void resample(std::span<const uint16_t> in, std::span<uint16_t> out) const;

private:
    // The input pixels one output pixel draws on: weights_[first..first+count)
    // for input pixels start, start + 1, ... (already clamped to the row).
    struct Taps {
        uint32_t firstWeight = 0;
        uint32_t count = 0;
    };

    template <typename Sample>
    void run(std::span<const Sample> in, std::span<Sample> out) const;

    uint32_t inPixels_;
    uint32_t outPixels_;
    uint32_t channels_;
    std::vector<Taps> taps_;
    std::vector<uint32_t> sourcePixel_;  // per weight: the input pixel it applies to
    std::vector<int32_t> weights_;       // fixed point, kOne per unit
};

}  // namespace kr4v::sane
