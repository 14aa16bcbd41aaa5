// The virtual scanner's analogue front end: an offset added to the sensor's
// signal, a programmable gain that amplifies about the converter's mid-scale
// reference, then the converter that clamps to the sample range.
//
//   input = signal + darkLevel + (offset - 32) x offsetStep
//   level = midScale + (1 + gainSlope x gain) x (input - midScale)
//
// level is on the 8-bit scale; 16-bit samples carry level x 257. At gain 0
// the level is the input itself. Raising the gain spreads the levels about
// mid-scale: white goes up and the dark level goes down, so a channel whose
// dark and white levels are centred on mid-scale at a low gain keeps both
// inside the range while the gain brings white - dark up to its target. The
// offset and gain registers hold 6 bits: codes above 63 act as 63.
#ifndef KR4V_EMULATOR_ANALOG_FRONT_END_H
#define KR4V_EMULATOR_ANALOG_FRONT_END_H

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kr4v::virt {

struct AnalogFrontEnd {
    static constexpr int kMaxCode = 63;
    static constexpr int kOffsetCentre = 32;
    static constexpr double kMidScale = 128.0;

    double gainSlope = 0.0075;
    double darkLevel = 18;
    double offsetStep = 4.0;

    static int registerValue(uint8_t code) { return std::min<int>(code, kMaxCode); }

    double gainFactor(uint8_t gainCode) const { return 1.0 + gainSlope * registerValue(gainCode); }

    double offsetLevel(uint8_t offsetCode) const {
        return darkLevel + (registerValue(offsetCode) - kOffsetCentre) * offsetStep;
    }

    // The level is affine in the signal: level = gainFactor x signal + bias.
    double bias(uint8_t offsetCode, uint8_t gainCode) const {
        return kMidScale + gainFactor(gainCode) * (offsetLevel(offsetCode) - kMidScale);
    }

    // One sample from a level on the 8-bit scale.
    static uint16_t quantise(double level, bool sixteenBit) {
        double clamped = std::clamp(level, 0.0, 255.0);
        // clamped is never negative, so adding one half rounds to nearest.
        return static_cast<uint16_t>((sixteenBit ? clamped * 257.0 : clamped) + 0.5);
    }
};

}  // namespace kr4v::virt

#endif
