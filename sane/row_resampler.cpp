/*
 * Builds, once per geometry, a table giving each output pixel its input pixels (clamped to the
 * row) and their 14-bit fixed-point weights, then resamples 8- or 16-bit rows by
 * multiply-accumulate over that table. The weights of all output pixels share one flat array, with
 * a parallel array of source pixels, and each Taps entry addresses its slice by first index and
 * count. A geometry with a zero dimension builds no taps.
 */
#include "sane/row_resampler.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kr4v::sane {

namespace {

// kOne = 16384 stands for a weight of 1.0; 16-bit samples times such weights still fit the int64
// accumulator.
constexpr int kWeightBits = 14;
constexpr int32_t kOne = 1 << kWeightBits;

// Cubic convolution kernel with a = -1/2 (support 2).
double cubic(double x) {
    // Checks: cubic(0) = 1, cubic(1) = cubic(2) = 0, cubic(0.5) = 0.5625, cubic(1.5) = -0.0625, so
    // a point halfway between pixels gets weights -0.0625, 0.5625, 0.5625, -0.0625, which sum to
    // 1.
    x = std::fabs(x);
    if (x < 1) return (1.5 * x - 2.5) * x * x + 1;
    if (x < 2) return ((-0.5 * x + 2.5) * x - 4) * x + 2;
    return 0;
}

}  // namespace

RowResampler::RowResampler(uint32_t inPixels, uint32_t outPixels, uint32_t channels)
    : inPixels_(inPixels), outPixels_(outPixels), channels_(channels) {
    if (inPixels_ == 0 || outPixels_ == 0 || channels_ == 0) return;
    // 1000 pixels to 2000 gives scale 0.5, stretch 1, support 2; 2000 to 1000 gives scale 2,
    // stretch 2, support 4.
    const double scale = static_cast<double>(inPixels_) / outPixels_;
    // Upsampling interpolates at the input spacing; downsampling stretches
    // the kernel to the output spacing so it averages what it skips.
    const double stretch = std::max(1.0, scale);
    const double support = 2 * stretch;
    taps_.resize(outPixels_);
    std::vector<double> raw;
    for (uint32_t j = 0; j < outPixels_; ++j) {
        // Centres: output pixel j covers [j, j + 1) in output units.
        const double centre = (j + 0.5) * scale - 0.5;
        // Taps are the input pixels i with centre - support < i <= centre + support. For centre
        // 0.25 and support 2 that is i = -1..2, at distances 1.25, 0.25, -0.75 and -1.75.
        const long first = static_cast<long>(std::floor(centre - support)) + 1;
        const long last = static_cast<long>(std::floor(centre + support));
        raw.clear();
        // When stretch is above 1 the raw weights sum to about stretch; dividing by `sum` brings
        // each pixel's weights back to 1.
        double sum = 0;
        for (long i = first; i <= last; ++i) {
            const double w = cubic((centre - static_cast<double>(i)) / stretch);
            raw.push_back(w);
            sum += w;
        }
        Taps& taps = taps_[j];
        taps.firstWeight = static_cast<uint32_t>(weights_.size());
        int32_t total = 0;
        size_t largest = weights_.size();
        for (long i = first; i <= last; ++i) {
            const double w = raw[static_cast<size_t>(i - first)] / sum;
            // Weights that come out exactly zero, such as taps at distance 1 when the centre falls
            // on a pixel, are dropped, so `count` can be below last - first + 1.
            if (w == 0) continue;
            const auto fixed = static_cast<int32_t>(std::lround(w * kOne));
            // Positions past either edge reuse the edge pixel: i = -1 reads pixel 0.
            const long clamped = std::clamp<long>(i, 0, static_cast<long>(inPixels_) - 1);
            // `largest` starts at the end of weights_, meaning none yet, and ends on this pixel's
            // biggest fixed weight.
            if (largest == weights_.size() || fixed > weights_[largest]) largest = weights_.size();
            weights_.push_back(fixed);
            sourcePixel_.push_back(static_cast<uint32_t>(clamped));
            total += fixed;
        }
        // The weights of one pixel sum to exactly one, so flat rows stay flat.
        weights_[largest] += kOne - total;
        taps.count = static_cast<uint32_t>(weights_.size()) - taps.firstWeight;
    }
}

template <typename Sample>
void RowResampler::run(std::span<const Sample> in, std::span<Sample> out) const {
    // 255 for 8-bit samples, 65535 for 16-bit.
    constexpr int64_t kMax = std::numeric_limits<Sample>::max();
    for (uint32_t j = 0; j < outPixels_; ++j) {
        const Taps& taps = taps_[j];
        for (uint32_t c = 0; c < channels_; ++c) {
            int64_t acc = 0;
            for (uint32_t t = taps.firstWeight; t < taps.firstWeight + taps.count; ++t) {
                acc += int64_t{weights_[t]} * in[size_t{sourcePixel_[t]} * channels_ + c];
            }
            // Adding half of kOne rounds to nearest before the 14 fraction bits are shifted out.
            // The clamp is needed because the kernel's negative lobes can overshoot at sharp
            // edges, giving values below 0 or above kMax.
            const int64_t value = (acc + kOne / 2) >> kWeightBits;
            out[size_t{j} * channels_ + c] = static_cast<Sample>(std::clamp<int64_t>(value, 0, kMax));
        }
    }
}

// Both overloads share run(), which differs only in sample type and clamp limit.
void RowResampler::resample(std::span<const uint8_t> in, std::span<uint8_t> out) const { run(in, out); }

void RowResampler::resample(std::span<const uint16_t> in, std::span<uint16_t> out) const { run(in, out); }

}  // namespace kr4v::sane
