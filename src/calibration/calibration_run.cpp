/*
 * Calibrates the scanner in six search stages over repeated two-line captures at 600 dpi, with
 * measureChannel measuring each capture per channel. Stage 1 sets the AFE offsets from the dark
 * level, stage 2 the coarse exposures, stage 3 centres the offsets at the settings file's centring
 * gains, stage 4 sets the gains, stage 5 refines the offsets, and stage 6 sets the fine exposures.
 * Most searches halve their step each pass. Exposures are written into the caller's
 * CalibrationFields as they move, AFE values only when every stage got through, and the calibrated
 * exposures after every run.
 */
#include "calibration/calibration_run.h"

#include <algorithm>
#include <array>
#include <vector>

#include "calibration/channel_measure.h"
#include "calibration/settings_file.h"

namespace kr4v {

namespace {

// Every capture of a run: two lines of 5120 pixels at 600 x 600 dpi.
constexpr uint16_t kCalibrationPixels = 5120;
constexpr uint16_t kCalibrationLines = 2;
// 5120 pixels times 2 lines gives 10240 bytes in each colour buffer.
constexpr uint32_t kCalibrationBufferBytes = uint32_t{kCalibrationPixels} * kCalibrationLines;
constexpr uint16_t kCalibrationDpi = 600;

constexpr uint8_t kStartOffset = 32;
constexpr uint8_t kStartGain = 2;
constexpr uint16_t kExposureStartWord = 4;
// The coarse exposure search never raises an exposure above this.
constexpr uint16_t kCoarseExposureLimit = 343;
// The coarse window is the target and this much above it.
constexpr int32_t kCoarseWindowWidth = 10;

// Stage 1 looks for a dark level in 5 <= d < 20.
constexpr uint16_t kDarkSearchLow = 5;
constexpr uint16_t kDarkSearchHigh = 20;
// Stage 3 centres the mid level in 124 <= m < 132.
constexpr uint16_t kCentreLow = 124;
constexpr uint16_t kCentreHigh = 132;
// Stage 4 starts every gain here, with a step of the same size.
constexpr uint8_t kGainSearchStart = 24;
constexpr int kGainSearchPasses = 6;

constexpr uint8_t kAfeMin = 1;
constexpr uint8_t kAfeMax = 63;

constexpr int kChannels = 3;

// One colour's search state, indexed 0, 1, 2 for red, green, blue. The white and dark buffers each
// keep the last capture of their kind, and coarseExposure becomes stage 6's ceiling.
struct Channel {
    uint8_t offset = kStartOffset;
    uint8_t gain = kStartGain;
    uint16_t coarseExposure = 0;
    bool done = false;
    std::vector<uint8_t> white = std::vector<uint8_t>(kCalibrationBufferBytes);
    std::vector<uint8_t> dark = std::vector<uint8_t>(kCalibrationBufferBytes);
    ChannelLevels levels{};
};

uint16_t raised(uint16_t value, uint16_t step, uint16_t ceiling) {
    // Widened before adding, so the sum cannot wrap before the cap applies.
    return static_cast<uint16_t>(std::min<uint32_t>(uint32_t{value} + step, ceiling));
}
// Exposures and offsets stop at 0 rather than wrapping round.
uint16_t lowered(uint16_t value, uint16_t step) {
    // For example, lowered(3, 8) gives 0.
    return value > step ? static_cast<uint16_t>(value - step) : 0;
}
// AFE offsets and gains are bytes while the search moves them.
uint8_t byteUp(uint8_t value, uint16_t step) {
    // Caps at 255, since offsets and gains are bytes during the search and are narrowed to 1..63
    // only in finish.
    return static_cast<uint8_t>(std::min<uint32_t>(uint32_t{value} + step, 255));
}
uint8_t byteDown(uint8_t value, uint16_t step) {
    return static_cast<uint8_t>(lowered(value, step));
}
uint8_t toAfeRange(uint8_t value) { return std::clamp(value, kAfeMin, kAfeMax); }

class CalibrationRun {
public:
    CalibrationRun(CalibrationFields& fields, uint16_t startLine,
                   const CalibrationSettings& settings, const LineCapture& capture)
        : fields_(fields), startLine_(startLine), settings_(settings), capture_(capture),
          coarseTarget_(coarseTarget(settings)) {}

    int32_t run() {
        setUp();
        if (searchAllStages()) finish();
        end();
        // Returns the verdict of the last capture made, 1 or 0. end runs whether or not the stages
        // got through.
        return verdict_;
    }

private:
    uint16_t& exposure(int c) {
        CalibrationFields& s = fields_;
        // Indices 0 and 1 are red and green, and any other index gives blue.
        return c == 0 ? s.exposureRed : c == 1 ? s.exposureGreen : s.exposureBlue;
    }
    const ChannelTargets& targets(int c) const { return settings_.channels[static_cast<size_t>(c)]; }

    // False when a capture failed where its stage ends the run.
    bool searchAllStages() {
        // Stages 2 and 5 ignore failed captures, so only these stages can end the run early.
        if (!searchDarkOffsets()) return false;
        searchCoarseExposures();
        if (!centreOffsets()) return false;
        if (!searchGains()) return false;
        refineDarkOffsets();
        return searchFineExposures();
    }

    void setUp() {
        CalibrationFields& s = fields_;
        s.blackShading = settings_.blackShading;
        s.rawData = settings_.rawData;
        s.shadingFactor = settings_.factor;
        s.exposureStartRed = s.exposureStartGreen = s.exposureStartBlue = kExposureStartWord;
        // All three colours start from the same exposure taken from the settings.
        const uint16_t start = startExposure(settings_);
        for (int c = 0; c < kChannels; ++c) exposure(c) = start;
    }

    // One capture into the white or the dark buffers, then every channel
    // measured. Returns the capture's verdict.
    bool capture(bool dark) {
        CaptureRequest request;
        request.startLine = startLine_;
        request.lineCount = kCalibrationLines;
        // Only the buffers of this capture's kind are overwritten. The other buffers keep the
        // previous capture, and both are measured together.
        auto pick = [&](Channel& ch) { return (dark ? ch.dark : ch.white).data(); };
        request.bufferRed = pick(channels_[0]);
        request.bufferGreen = pick(channels_[1]);
        request.bufferBlue = pick(channels_[2]);
        request.bufferBytes = kCalibrationBufferBytes;
        request.afe = {channels_[0].offset, channels_[0].gain, channels_[1].offset,
                       channels_[1].gain,   channels_[2].offset, channels_[2].gain};
        // Exposures are read from fields_ at every capture, so a change made through exposure(c)
        // takes effect at the next one.
        request.exposure = workingExposures(fields_);
        request.resolutionX = kCalibrationDpi;
        request.resolutionY = kCalibrationDpi;
        request.startPixel = 0;
        request.dark = dark ? 1 : 0;
        request.optionBit0 = 1;
        // Option bits 1 and 2 stay 0 only until the second pass of stage 1 clears firstCapture_.
        request.optionBit1 = request.optionBit2 = firstCapture_ ? 0 : 1;
        request.pixelCount = kCalibrationPixels;
        CaptureShape shape;
        verdict_ = capture_(request, shape) ? 1 : 0;
        fields_.captureOk = verdict_;
        // Every channel is remeasured after each capture, even a failed one, from both of its
        // buffers.
        for (Channel& ch : channels_)
            ch.levels = measureChannel(ch.white.data(), ch.dark.data(), shape.pixelsPerLine,
                                       shape.linesPerColour);
        return verdict_ == 1;
    }
    bool captureWhiteThenDark() { return capture(false) && capture(true); }

    void clearDone() {
        for (Channel& ch : channels_) ch.done = false;
    }
    bool allDone() const {
        return std::all_of(channels_.begin(), channels_.end(), [](const Channel& ch) { return ch.done; });
    }

    // Stage 1: offsets until every dark level lies in 5 <= d < 20, gains 2.
    bool searchDarkOffsets() {
        clearDone();
        // The step is halved before each pass: 16, 8, 4, 2, 1, then 0, where the loop ends. For
        // example, a dark level of 3 at offset 32 moves the offset to 48.
        uint16_t step = 32;
        for (int pass = 0; pass < 6; ++pass) {
            step /= 2;
            if (pass > 0) firstCapture_ = false;
            if (!capture(true)) return false;
            for (Channel& ch : channels_) {
                const uint16_t d = ch.levels.darkMin;
                if (d < kDarkSearchLow) ch.offset = byteUp(ch.offset, step);
                else if (d < kDarkSearchHigh) ch.done = true;
                else ch.offset = byteDown(ch.offset, step);
            }
            if (allDone() || step == 0) break;
        }
        return true;
    }

    // Stage 2: exposures until white - dark lies in t .. t+10. A failed
    // capture is measured like any other; the next good one counts.
    void searchCoarseExposures() {
        // With a start exposure of 325, step begins at 162 and is halved before each pass, giving
        // 81, 40, 20, 10, 5, 2 and 1. The loop stops when the step reaches 0 or all channels are
        // in the window.
        uint16_t step = startExposure(settings_) / 2;
        for (bool firstPass = true;; firstPass = false) {
            step /= 2;
            if (step == 0) break;
            capture(false);
            // The dark line is captured only on the first pass, and later passes reuse its dark
            // buffers.
            if (firstPass) capture(true);
            bool allInWindow = true;
            for (int c = 0; c < kChannels; ++c) {
                const ChannelLevels& m = channels_[static_cast<size_t>(c)].levels;
                const int32_t diff = int32_t{m.whiteMax} - int32_t{m.darkMin};
                // For example, a target of 100 accepts differences from 100 to 110 inclusive.
                // Above that the exposure drops, and below it the exposure rises.
                if (diff > coarseTarget_ + kCoarseWindowWidth) exposure(c) = lowered(exposure(c), step);
                else if (diff < coarseTarget_) exposure(c) = raised(exposure(c), step, kCoarseExposureLimit);
                if (diff < coarseTarget_ || diff > coarseTarget_ + kCoarseWindowWidth) allInWindow = false;
            }
            if (allInWindow) break;
        }
        // Recorded as each channel's ceiling for stage 6.
        for (int c = 0; c < kChannels; ++c) channels_[static_cast<size_t>(c)].coarseExposure = exposure(c);
    }

    // Stage 3: offsets from 32 at the centring gains until the mid level
    // lies in 124 <= m < 132.
    bool centreOffsets() {
        for (int c = 0; c < kChannels; ++c) {
            Channel& ch = channels_[static_cast<size_t>(c)];
            ch.offset = kStartOffset;
            // The centring gain from the settings file is narrowed to a byte.
            ch.gain = static_cast<uint8_t>(targets(c).centringGain);
        }
        clearDone();
        uint16_t step = 32;
        for (int pass = 0; pass < 6; ++pass) {
            step /= 2;
            if (!captureWhiteThenDark()) return false;
            for (Channel& ch : channels_) {
                const uint16_t m = ch.levels.midLevel;
                if (m < kCentreLow) ch.offset = byteUp(ch.offset, step);
                else if (m < kCentreHigh) ch.done = true;
                else ch.offset = byteDown(ch.offset, step);
            }
            if (allDone() || step == 0) break;
        }
        return true;
    }

    // Stage 4: gains from 24 until white - dark lies in whiteLow <= diff <
    // whiteHigh. On the last pass a channel still too bright keeps its gain.
    bool searchGains() {
        for (Channel& ch : channels_) ch.gain = kGainSearchStart;
        clearDone();
        uint16_t step = kGainSearchStart;
        for (int pass = 1; pass <= kGainSearchPasses; ++pass) {
            // Steps run 12, 6, 3, 1, 1, 1, because the floor of 1 keeps the last passes moving.
            step = std::max<uint16_t>(step / 2, 1);
            if (!captureWhiteThenDark()) return false;
            for (int c = 0; c < kChannels; ++c) {
                Channel& ch = channels_[static_cast<size_t>(c)];
                const int32_t diff = int32_t{ch.levels.whiteMax} - int32_t{ch.levels.darkMin};
                if (diff < targets(c).whiteLow) ch.gain = byteUp(ch.gain, step);
                else if (diff < targets(c).whiteHigh) ch.done = true;
                else if (pass != kGainSearchPasses) ch.gain = byteDown(ch.gain, step);
            }
            // The step never reaches 0, so only all channels done or pass 6 ends the search.
            if (allDone()) break;
        }
        return true;
    }

    // Stage 5: offsets by 2 and 1 until darkLow <= d < darkHigh. Failed
    // captures are not acted upon.
    void refineDarkOffsets() {
        clearDone();
        // Steps are 2, 1, then 0, where the loop ends.
        uint16_t step = 4;
        for (int pass = 0; pass < 3; ++pass) {
            step /= 2;
            // The capture results are ignored, and levels come from whatever the buffers hold.
            capture(false);
            capture(true);
            for (int c = 0; c < kChannels; ++c) {
                Channel& ch = channels_[static_cast<size_t>(c)];
                const uint16_t d = ch.levels.darkMin;
                if (d < targets(c).darkLow) ch.offset = byteUp(ch.offset, step);
                else if (d < targets(c).darkHigh) ch.done = true;
                else ch.offset = byteDown(ch.offset, step);
            }
            if (allDone() || step == 0) break;
        }
    }

    bool whiteInTargets(int c) const {
        const uint16_t w = channels_[static_cast<size_t>(c)].levels.whiteMax;
        // The upper bound is inclusive here, while stage 4 treats whiteHigh as exclusive.
        return w >= targets(c).whiteLow && w <= targets(c).whiteHigh;
    }

    // Stage 6: from half the exposures, white levels into whiteLow ..
    // whiteHigh, never above the coarse exposure. The dark lines of stage 5
    // stay in use.
    bool searchFineExposures() {
        uint16_t step = 0;
        for (int c = 0; c < kChannels; ++c) {
            // For example, 300 becomes 150. The step starts at the largest halved exposure and is
            // halved again before its first use.
            exposure(c) = static_cast<uint16_t>(exposure(c) / 2);
            step = std::max(step, exposure(c));
        }
        for (;;) {
            // Checked before capturing, so the first test uses stage 5's last white levels.
            if (whiteInTargets(0) && whiteInTargets(1) && whiteInTargets(2)) break;
            if (!capture(false)) return false;
            step /= 2;
            // Once the step reaches 0, the last capture's levels stand and the search ends.
            if (step == 0) break;
            for (int c = 0; c < kChannels; ++c) {
                const uint16_t w = channels_[static_cast<size_t>(c)].levels.whiteMax;
                if (w > targets(c).whiteHigh) exposure(c) = lowered(exposure(c), step);
                else if (w < targets(c).whiteLow)
                    exposure(c) = raised(exposure(c), step, channels_[static_cast<size_t>(c)].coarseExposure);
            }
        }
        return true;
    }

    void finish() {
        CalibrationFields& s = fields_;
        // Reached only when every stage got through. Each search value is clamped into 1..63.
        s.afeOffsetRed = toAfeRange(channels_[0].offset);
        s.afeGainRed = toAfeRange(channels_[0].gain);
        s.afeOffsetGreen = toAfeRange(channels_[1].offset);
        s.afeGainGreen = toAfeRange(channels_[1].gain);
        s.afeOffsetBlue = toAfeRange(channels_[2].offset);
        s.afeGainBlue = toAfeRange(channels_[2].gain);
    }

    // Reached by every run, finished or not.
    void end() {
        CalibrationFields& s = fields_;
        // Copied on every run, so a failed run still leaves its working exposures as the
        // calibrated ones.
        s.calibratedExposureRed = s.exposureRed;
        s.calibratedExposureGreen = s.exposureGreen;
        s.calibratedExposureBlue = s.exposureBlue;
    }

    CalibrationFields& fields_;
    uint16_t startLine_;
    const CalibrationSettings& settings_;
    const LineCapture& capture_;
    int32_t coarseTarget_;
    std::array<Channel, kChannels> channels_{};
    bool firstCapture_ = true;
    int32_t verdict_ = 0;
};

}  // namespace

int32_t runCalibrationWith(CalibrationFields& fields, uint16_t startLine,
                           const CalibrationSettings& settings, const LineCapture& capture) {
    // The run is a temporary, and any LineCapture can serve as its source of lines.
    return CalibrationRun(fields, startLine, settings, capture).run();
}

int32_t runCalibration(CommandPort& port, CalibrationFields& fields, uint16_t startLine) {
    // The settings file is located and read again on every run.
    const CalibrationSettings settings = readCalibrationSettings(locateSettingsFile());
    return runCalibrationWith(fields, startLine, settings,
                              [&port](const CaptureRequest& request, CaptureShape& shape) {
                                  // Each capture of the run goes to the scanner through
                                  // captureLines on the given port.
                                  return captureLines(port, request, shape);
                              });
}

}  // namespace kr4v
