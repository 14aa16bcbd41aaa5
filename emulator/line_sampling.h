// How the firmware samples its 600-dpi sensor and its line grid at a lower
// resolution: the same accumulator (DDA) the driver's window planner predicts.
#ifndef KR4V_EMULATOR_LINE_SAMPLING_H
#define KR4V_EMULATOR_LINE_SAMPLING_H

#include <cstdint>
#include <vector>

namespace kr4v::virt {

// Sensor pixel of each of `samples` output samples of a line starting at
// `startPixel`: a = 600 - resolution; per sensor pixel a += resolution and
// the pixel is taken when a reaches 600 (a -= 600); once all but one sample
// are taken, the next pixel is taken whatever a says.
std::vector<uint16_t> horizontalSamplePixels(uint16_t startPixel, uint16_t resolution,
                                             uint32_t samples);

// Native lines (counted from the window's start line, at the vertical base
// resolution) that carry the window's output rows, one after another.
class VerticalSampler {
public:
    VerticalSampler(uint16_t resolution, uint16_t base)
        : resolution_(resolution), base_(base), accumulator_(base - resolution) {}
    // The native line of the next output row.
    uint32_t next();

private:
    uint32_t resolution_;
    uint32_t base_;
    uint32_t accumulator_;
    uint32_t line_ = 0;
};

}  // namespace kr4v::virt

#endif
