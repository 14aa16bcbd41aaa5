// The raw line stream of one programmed window: plane line after plane line,
// each `samplesPerLine` samples of one colour (8-bit, or 16-bit low byte
// first), the colours of a row in the firmware's plane order, rows at the
// lines the vertical sampling selects below the window's start line.
#ifndef KR4V_EMULATOR_SCAN_STREAM_H
#define KR4V_EMULATOR_SCAN_STREAM_H

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "emulator/line_recipe.h"
#include "emulator/line_sampling.h"
#include "emulator/replay_band.h"
#include "emulator/scan_window.h"
#include "emulator/scene.h"

namespace kr4v::virt {

// Colour codes of plane positions 0, 1, 2 by plane order code (3 red,
// 2 green, 1 blue); codes 5 and above give blue, green, red.
std::array<int, 3> planeColourCodes(int arrangement);

class ScanStream {
public:
    // `serial` numbers every line the scanner has sampled; it seeds the noise.
    // With `replay` (may be null) the stream replays a recorded band of its
    // window or records one.
    ScanStream(const ScanWindow& window, const StreamSettings& settings, const Scene& scene,
               uint64_t* serial, ReplayBands* replay = nullptr);

    uint64_t totalBytes() const { return window_.streamBytes(); }
    uint64_t producedBytes() const { return uint64_t(planeLine_) * window_.lineBytes; }
    bool complete() const { return planeLine_ >= window_.planeLines(); }
    // Appends the next plane line to `out`; false when the stream is complete.
    bool produceLine(std::vector<uint8_t>& out);
    // Where the sensor is (or will be) for the next line, 600-dpi lines.
    double nextLine600();
    double startLine600() const;
    // LED on-time of the next line's colour, exposure units.
    uint32_t nextOnTime() const;

private:
    int colourOfPlane(uint32_t plane) const;
    uint16_t onTime(int colour) const;
    LineRequest lineRequest(int colour) const;
    void sampleInto(int colour, double line600, uint8_t* bytes);

    ScanWindow window_;
    StreamSettings settings_;
    const Scene& scene_;
    uint64_t* serial_;
    ReplayBands* bands_;
    const std::vector<uint8_t>* replayed_ = nullptr;  // the band served instead of sampling
    bool recording_ = false;
    std::vector<uint16_t> sensorPixels_;
    std::vector<uint16_t> samples_;
    std::vector<float> values_;                       // light of each sample of a line
    std::array<std::unique_ptr<LineRecipe>, 3> recipes_;  // per colour, made at the first line
    VerticalSampler vertical_;
    uint32_t planeLine_ = 0;
    uint32_t rowLine_ = 0;       // native line of the current row
    bool rowPlaced_ = false;
};

}  // namespace kr4v::virt

#endif
