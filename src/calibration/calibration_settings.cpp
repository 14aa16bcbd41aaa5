/*
 * Collects the calibration and position keys from the settings file into plain structs, and
 * derives the start exposure and coarse target from them. Each read passes in the built-in default
 * already held by the field, so a missing key leaves that default in place. targetKey spells the
 * per-channel level keys. Those keys are read in red, green, blue order: whites first, then darks,
 * then the centring gains.
 */
#include "calibration/calibration_settings.h"

#include <algorithm>
#include <string>

#include "calibration/settings_file.h"

namespace kr4v {

namespace {

// Index 0, 1 and 2 here are also the index into CalibrationSettings::channels, so this order
// decides which targets belong to red, green and blue.
constexpr std::array<char, 3> kChannelLetters{'R', 'G', 'B'};
// Level 1 drives the calibration; level 2 is read and has no effect.
std::string targetKey(int level, char channel, char whiteOrDark, const char* bound) {
    // Built by appending: GCC 12 at -O3 mistakes the chain of + for an
    // overlapping copy (-Wrestrict).
    std::string key = "L";
    // For level 1, channel 'R', 'W' and "MAX" the key comes out as L1_R_W_MAX.
    key.append(std::to_string(level)).append(1, '_').append(1, channel);
    key.append(1, '_').append(1, whiteOrDark).append(1, '_').append(bound);
    return key;
}

// Start exposures are taken from LEDSTOP less this lead time, in 16ths.
constexpr uint16_t kLedStopLead = 500;
constexpr uint16_t kCoarseTargetCeiling = 240;

}  // namespace

CalibrationSettings readCalibrationSettings(const std::string& path) {
    CalibrationSettings s;
    s.blackShading = readSetting(path, "BLACKSHADING", s.blackShading);
    s.cisGainStep = readSetting(path, "CISGAINSTEP", s.cisGainStep);
    s.cisExpStep = readSetting(path, "CISEXPSTEP", s.cisExpStep);
    s.rawData = readSetting(path, "RAWDATA", s.rawData);
    s.factor = readSetting(path, "FACTOR", s.factor);
    s.leftBound = readSetting(path, "LEFTBOUND", s.leftBound);
    s.ledStop = readSetting(path, "LEDSTOP", s.ledStop);
    s.adjExposure = readSetting32(path, "ADJEXPOSURE", s.adjExposure);
    s.level2Done = readSetting(path, "LEVEL2DONE", s.level2Done);
    for (size_t c = 0; c < kChannelLetters.size(); ++c) {
        ChannelTargets& t = s.channels[c];
        const char letter = kChannelLetters[c];
        t.whiteHigh = readSetting(path, targetKey(1, letter, 'W', "MAX"), t.whiteHigh);
        t.whiteLow = readSetting(path, targetKey(1, letter, 'W', "MIN"), t.whiteLow);
        t.level2WhiteHigh = readSetting(path, targetKey(2, letter, 'W', "MAX"), t.level2WhiteHigh);
        t.level2WhiteLow = readSetting(path, targetKey(2, letter, 'W', "MIN"), t.level2WhiteLow);
    }
    for (size_t c = 0; c < kChannelLetters.size(); ++c) {
        ChannelTargets& t = s.channels[c];
        const char letter = kChannelLetters[c];
        t.darkHigh = readSetting(path, targetKey(1, letter, 'D', "MAX"), t.darkHigh);
        t.darkLow = readSetting(path, targetKey(1, letter, 'D', "MIN"), t.darkLow);
        t.level2DarkHigh = readSetting(path, targetKey(2, letter, 'D', "MAX"), t.level2DarkHigh);
        t.level2DarkLow = readSetting(path, targetKey(2, letter, 'D', "MIN"), t.level2DarkLow);
    }
    for (size_t c = 0; c < kChannelLetters.size(); ++c) {
        ChannelTargets& t = s.channels[c];
        // Gives keys such as RGAIN_INIT for red.
        t.centringGain = readSetting(path, std::string(1, kChannelLetters[c]) + "GAIN_INIT",
                                     t.centringGain);
    }
    s.cisVsat = readSetting(path, "CISVSAT", s.cisVsat);
    return s;
}

uint16_t startExposure(const CalibrationSettings& settings) {
    // Without this guard a LEDSTOP below 500 would give a negative difference, and casting it to
    // uint16_t would yield a large exposure instead of 0.
    if (settings.ledStop < kLedStopLead) return 0;
    // With the default LEDSTOP of 6000 this is (6000 - 500) / 16 = 343, the fraction dropped.
    return static_cast<uint16_t>((settings.ledStop - kLedStopLead) / 16);
}

uint16_t coarseTarget(const CalibrationSettings& settings) {
    // Computed in 32 bits. The default CISVSAT of 15 gives 15 * 255 / 20 = 191, while 19 gives 242
    // and is capped to 240.
    const uint32_t target = settings.cisVsat * 255u / 20u;
    return static_cast<uint16_t>(std::min<uint32_t>(target, kCoarseTargetCeiling));
}

PositionSettings readPositionSettings(const std::string& path) {
    PositionSettings p;
    p.delayTime = readSetting(path, "DELAYTIME", p.delayTime);
    p.leftAdd = readSetting(path, "LEFTADD", p.leftAdd);
    p.topAdd = readSetting(path, "TOPADD", p.topAdd);
    p.kStartY = readSetting(path, "KSTARTY", p.kStartY);
    p.taLeftAdd = readSetting(path, "TALEFTADD", p.taLeftAdd);
    p.taTopAdd = readSetting(path, "TATOPADD", p.taTopAdd);
    p.taKStartY = readSetting(path, "TAKSTARTY", p.taKStartY);
    return p;
}

}  // namespace kr4v
