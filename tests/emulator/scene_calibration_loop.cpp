/*
 * Replays the calibration search against a Scene and reports the settings it reaches. Each capture
 * samples two lines per colour, reduces them to 10-pixel block averages, and keeps the dark
 * minimum or white maximum per channel in one shared Run. calibrate runs six stages on that Run in
 * a fixed order: dark offset, coarse exposure, offset centring, gain, dark refinement, fine
 * exposure. Each stage adjusts offset, gain or exposure by halving steps, using the levels left by
 * earlier captures. The coarse exposures are the upper bound for the fine search, and the Run's
 * serial advances with every sampled line.
 */
#include "tests/emulator/scene_calibration_loop.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace kr4v::virt::testing {

namespace {

constexpr int kPixels = 5120;
constexpr int kLines = 2;
constexpr int kBlock = 10;
// 5500 / 16 truncates to 343, the same value as kExposureLimit, so every channel starts at the
// exposure ceiling.
constexpr uint16_t kStartExposure = (6000 - 500) / 16;  // LEDSTOP default
constexpr uint16_t kExposureLimit = 343;
// 3825 / 20 truncates to 191, so the coarse search accepts a white-minus-dark difference of
// 191..201.
constexpr int kCoarseTarget = 15 * 255 / 20;            // CISVSAT default
// The gain search settles on a difference of 225..234, the fine search on white 225..235, and dark
// refinement on dark 15..24.
constexpr int kWhiteLow = 225, kWhiteHigh = 235, kDarkLow = 15, kDarkHigh = 25;
constexpr uint8_t kCentringGain = 2;

std::vector<uint16_t> identityPixels() {
    std::vector<uint16_t> pixels(kPixels);
    std::iota(pixels.begin(), pixels.end(), uint16_t{0});
    return pixels;
}

// Block averages of one capture's two lines.
std::vector<int> blockAverages(const Scene& scene, LineRequest request, uint64_t& serial) {
    // Built once and shared by every call, so the pointer handed to each request stays valid.
    static const std::vector<uint16_t> pixels = identityPixels();
    std::vector<int> sums(kPixels / kBlock, 0);
    std::vector<uint16_t> line(kPixels);
    request.sensorPixels = pixels.data();
    request.count = kPixels;
    const double start = request.line600;
    for (int l = 0; l < kLines; ++l) {
        request.line600 = start + l;
        // Each sampled line takes its own serial, so the caller's counter advances by two per
        // call.
        request.serial = serial++;
        scene.sampleLine(request, line.data());
        for (int p = 0; p < kPixels; ++p) {
            sums[p / kBlock] += line[p];
        }
    }
    for (int& sum : sums) {
        // Each block sum covers 2 lines of 10 pixels, so it is divided by 20 with truncation: a
        // sum of 4519 gives 225. The 5120 pixels make 512 blocks.
        sum /= kLines * kBlock;
    }
    return sums;
}

// Working state of one run.
struct Run {
    const Scene& scene;
    double startLine;
    Light light;
    uint64_t serial = 0;
    std::array<uint8_t, 3> offset{32, 32, 32};
    std::array<uint8_t, 3> gain{2, 2, 2};
    std::array<uint16_t, 3> exposure{kStartExposure, kStartExposure, kStartExposure};
    // A dark capture updates only darkMin and a lit one only whiteMax, so diff and mid can combine
    // levels from different captures.
    std::array<Levels, 3> levels{};
    int captures = 0;

    void capture(bool dark) {
        // Counted once per call, although each call samples all three colours.
        ++captures;
        for (int c = 0; c < 3; ++c) {
            LineRequest request;
            request.colour = c;
            request.line600 = startLine;
            request.exposure = exposure[c];
            request.afeOffset = offset[c];
            request.afeGain = encodeGain(gain[c]);
            request.light = dark ? Light::Off : light;
            std::vector<int> blocks = blockAverages(scene, request, serial);
            if (dark) {
                levels[c].darkMin = static_cast<uint16_t>(*std::min_element(blocks.begin(), blocks.end()));
            } else {
                levels[c].whiteMax = static_cast<uint16_t>(*std::max_element(blocks.begin(), blocks.end()));
            }
        }
    }
    int diff(int c) const { return levels[c].whiteMax - levels[c].darkMin; }
    int mid(int c) const { return (levels[c].darkMin + levels[c].whiteMax) / 2; }
};

// Subtracts without going below zero: 3 lowered by 8 gives 0.
uint16_t lowered(uint16_t value, int step) { return static_cast<uint16_t>(std::max(0, value - step)); }

// The step halves before each pass (16, 8, 4, 2, 1, then 0), so there are at most six dark
// captures, and the last pass moves nothing. Each channel aims for a dark minimum of 5..19. A
// channel marked done stays marked, but it is still adjusted if a later capture moves it out of
// the window.
void darkOffsetSearch(Run& run) {
    int step = 32;
    std::array<bool, 3> done{};
    for (int pass = 0; pass < 6; ++pass) {
        step /= 2;
        run.capture(true);
        for (int c = 0; c < 3; ++c) {
            int d = run.levels[c].darkMin;
            if (d < 5) run.offset[c] += step;
            else if (d < 20) done[c] = true;
            else run.offset[c] -= step;
        }
        if ((done[0] && done[1] && done[2]) || step == 0) break;
    }
}

// From 343 / 2 = 171 the steps run 85, 42, 21, 10, 5, 2, 1, so there are at most seven passes.
// Only the first pass takes a dark capture; later passes reuse that dark minimum. Exposures rise
// to at most 343 and fall no lower than 0.
std::array<uint16_t, 3> coarseExposureSearch(Run& run) {
    int step = kStartExposure / 2;
    for (bool first = true;; first = false) {
        step /= 2;
        if (step == 0) break;
        run.capture(false);
        if (first) run.capture(true);
        bool all = true;
        for (int c = 0; c < 3; ++c) {
            int diff = run.diff(c);
            if (diff > kCoarseTarget + 10) run.exposure[c] = lowered(run.exposure[c], step);
            else if (diff < kCoarseTarget)
                run.exposure[c] = std::min<uint16_t>(run.exposure[c] + step, kExposureLimit);
            all = all && diff >= kCoarseTarget && diff <= kCoarseTarget + 10;
        }
        if (all) break;
    }
    return run.exposure;
}

// Resets offsets to 32 and gains to code 2. It then moves each offset until the midpoint of dark
// and white lies in 124..131, with steps from 16 down to 0.
void offsetCentring(Run& run) {
    run.offset = {32, 32, 32};
    run.gain = {kCentringGain, kCentringGain, kCentringGain};
    int step = 32;
    std::array<bool, 3> done{};
    for (int pass = 0; pass < 6; ++pass) {
        step /= 2;
        run.capture(false);
        run.capture(true);
        for (int c = 0; c < 3; ++c) {
            int m = run.mid(c);
            if (m < 124) run.offset[c] += step;
            else if (m < 132) done[c] = true;
            else run.offset[c] -= step;
        }
        if ((done[0] && done[1] && done[2]) || step == 0) break;
    }
}

// Every gain starts at 24, with steps of 12, 6, 3, 1, 1, 1, since a step never drops below 1. On
// the sixth pass a gain that is too high is left as it is. The result is true once every channel
// is in the window, and false if six passes end without that.
bool gainSearch(Run& run) {
    run.gain = {24, 24, 24};
    int step = 24;
    std::array<bool, 3> done{};
    for (int pass = 1; pass <= 6; ++pass) {
        step = std::max(1, step / 2);
        run.capture(false);
        run.capture(true);
        for (int c = 0; c < 3; ++c) {
            int diff = run.diff(c);
            if (diff < kWhiteLow) run.gain[c] += step;
            else if (diff < kWhiteHigh) done[c] = true;
            else if (pass != 6) run.gain[c] -= step;
        }
        if (done[0] && done[1] && done[2]) return true;
    }
    return false;
}

// The steps are 2, 1, then 0: at most three passes, and the third changes nothing before the loop
// breaks.
void darkRefinement(Run& run) {
    int step = 4;
    std::array<bool, 3> done{};
    for (int pass = 0; pass < 3; ++pass) {
        step /= 2;
        run.capture(false);
        run.capture(true);
        for (int c = 0; c < 3; ++c) {
            int d = run.levels[c].darkMin;
            if (d < kDarkLow) run.offset[c] += step;
            else if (d < kDarkHigh) done[c] = true;
            else run.offset[c] -= step;
        }
        if ((done[0] && done[1] && done[2]) || step == 0) break;
    }
}

// Halves every exposure and starts the step at the largest halved value. The window check reads
// the levels already held, so no capture happens if they are in range. Raised exposures are capped
// at the channel's coarse result: coarse 300 gives 150, and if that is the largest, the first
// adjustment is 75.
void fineExposureSearch(Run& run, const std::array<uint16_t, 3>& coarse) {
    for (uint16_t& e : run.exposure) e /= 2;
    int step = *std::max_element(run.exposure.begin(), run.exposure.end());
    for (;;) {
        bool inWindow = true;
        for (const Levels& l : run.levels) inWindow = inWindow && l.whiteMax >= kWhiteLow && l.whiteMax <= kWhiteHigh;
        if (inWindow) break;
        run.capture(false);
        step /= 2;
        if (step == 0) break;
        for (int c = 0; c < 3; ++c) {
            int w = run.levels[c].whiteMax;
            if (w > kWhiteHigh) run.exposure[c] = lowered(run.exposure[c], step);
            else if (w < kWhiteLow) run.exposure[c] = std::min<uint16_t>(run.exposure[c] + step, coarse[c]);
        }
    }
}

}  // namespace

// Codes below 32 pass unchanged, 32..51 move up by 12 (40 becomes 52), and 52 or more all become
// 63.
uint8_t encodeGain(uint8_t code) {
    if (code < 32) return code;
    if (code < 52) return static_cast<uint8_t>(code + 12);
    return 63;
}

// Unlike Run::capture, returns both extremes of a single capture of one colour. serial advances by
// two.
Levels measure(const Scene& scene, double startLine, int colour, uint8_t offset, uint8_t gainByte,
               uint16_t exposure, Light light, uint64_t& serial) {
    LineRequest request;
    request.colour = colour;
    request.line600 = startLine;
    request.exposure = exposure;
    request.afeOffset = offset;
    request.afeGain = gainByte;
    request.light = light;
    std::vector<int> blocks = blockAverages(scene, request, serial);
    return {static_cast<uint16_t>(*std::min_element(blocks.begin(), blocks.end())),
            static_cast<uint16_t>(*std::max_element(blocks.begin(), blocks.end()))};
}

CalibrationOutcome calibrate(const Scene& scene, double startLine, Light light) {
    Run run{scene, startLine, light};
    darkOffsetSearch(run);
    const std::array<uint16_t, 3> coarse = coarseExposureSearch(run);
    offsetCentring(run);
    const bool gainSettled = gainSearch(run);
    darkRefinement(run);
    fineExposureSearch(run, coarse);
    CalibrationOutcome outcome;
    for (int c = 0; c < 3; ++c) {
        // An offset or gain of 0 is reported as 1, and anything above 63 as 63.
        outcome.offset[c] = static_cast<uint8_t>(std::clamp<int>(run.offset[c], 1, 63));
        outcome.gain[c] = static_cast<uint8_t>(std::clamp<int>(run.gain[c], 1, 63));
    }
    outcome.exposure = run.exposure;
    outcome.levels = run.levels;
    outcome.captures = run.captures;
    outcome.gainSettled = gainSettled;
    return outcome;
}

}  // namespace kr4v::virt::testing
