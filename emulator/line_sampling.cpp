/*
 * Both samplers run the same accumulator: each native position adds the output resolution, and the
 * position is taken when the total reaches 600 (or the vertical base), which is then subtracted.
 * Starting at the threshold minus the resolution makes the first position taken.
 */
#include "emulator/line_sampling.h"

namespace kr4v::virt {

namespace {
constexpr uint32_t kSensorDpi = 600;
constexpr uint32_t kLastSensorPixel = 0xFFFF;
}  // namespace

std::vector<uint16_t> horizontalSamplePixels(uint16_t startPixel, uint16_t resolution,
                                             uint32_t samples) {
    std::vector<uint16_t> pixels;
    pixels.reserve(samples);
    // With resolution 300, a starts at 300, so the pixels taken are start, start+2, start+4, and
    // so on.
    uint32_t a = kSensorDpi - resolution;
    uint32_t pixel = startPixel;
    while (pixels.size() < samples) {
        a += resolution;
        const bool due = a >= kSensorDpi;
        if (due) a -= kSensorDpi;
        if (due || pixels.size() + 1 == samples) pixels.push_back(uint16_t(pixel));
        if (pixel < kLastSensorPixel) ++pixel;
    }
    return pixels;
}

uint32_t VerticalSampler::next() {
    for (;;) {
        const uint32_t line = line_++;
        accumulator_ += resolution_;
        if (accumulator_ >= base_) {
            accumulator_ -= base_;
            return line;
        }
    }
}

}  // namespace kr4v::virt
