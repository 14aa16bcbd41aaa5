#pragma once
// The values of the settings file, read afresh by every calibration run and
// by every SetParameters call, with their built-in defaults.

#include <array>
#include <cstdint>
#include <string>

namespace kr4v {

// Targets of one colour channel (red, green or blue as the captures assign
// them).
struct ChannelTargets {
    uint16_t whiteHigh = 235;    // L1_x_W_MAX
    uint16_t whiteLow = 225;     // L1_x_W_MIN
    uint16_t level2WhiteHigh = 235;  // L2_x_W_MAX, read, no effect
    uint16_t level2WhiteLow = 225;   // L2_x_W_MIN, read, no effect
    uint16_t darkHigh = 25;      // L1_x_D_MAX
    uint16_t darkLow = 15;       // L1_x_D_MIN
    uint16_t level2DarkHigh = 25;    // L2_x_D_MAX, read, no effect
    uint16_t level2DarkLow = 15;     // L2_x_D_MIN, read, no effect
    uint16_t centringGain = 2;   // xGAIN_INIT
};

struct CalibrationSettings {
    uint16_t blackShading = 1;
    uint16_t cisGainStep = 2;   // read, no effect
    uint16_t cisExpStep = 10;   // read, no effect
    uint16_t rawData = 0;
    uint16_t factor = 100;
    uint16_t leftBound = 50;    // read, no effect
    uint16_t ledStop = 6000;
    uint32_t adjExposure = 1;   // read, no effect
    uint16_t level2Done = 1;    // read, no effect
    std::array<ChannelTargets, 3> channels{};  // red, green, blue
    uint16_t cisVsat = 15;
};

// Reads every calibration key of section "ZQK" of `path`.
CalibrationSettings readCalibrationSettings(const std::string& path);

// Start exposure of every colour: (LEDSTOP - 500) / 16; 0 for LEDSTOP
// below 500.
uint16_t startExposure(const CalibrationSettings& settings);
// Coarse exposure target for white - dark: CISVSAT * 255 / 20, at most 240.
uint16_t coarseTarget(const CalibrationSettings& settings);

// The position and timing keys that SetParameters reads.
struct PositionSettings {
    uint16_t delayTime = 100;   // read, no effect
    uint16_t leftAdd = 0;
    uint16_t topAdd = 120;
    uint16_t kStartY = 0;
    uint16_t taLeftAdd = 1700;
    uint16_t taTopAdd = 900;
    uint16_t taKStartY = 2600;
};

PositionSettings readPositionSettings(const std::string& path);

}  // namespace kr4v
