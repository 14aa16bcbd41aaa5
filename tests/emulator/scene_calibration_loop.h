// The six-stage offset, gain and exposure search of the driver's calibration
// run, replayed directly against a Scene: proves that the sensor model's
// numbers bring a calibration with the default settings to its targets.
#ifndef KR4V_TESTS_EMULATOR_SCENE_CALIBRATION_LOOP_H
#define KR4V_TESTS_EMULATOR_SCENE_CALIBRATION_LOOP_H

#include <array>
#include <cstdint>

#include "emulator/scene.h"

namespace kr4v::virt::testing {

struct Levels {
    uint16_t darkMin = 0;
    uint16_t whiteMax = 0;
};

struct CalibrationOutcome {
    std::array<uint8_t, 3> offset{};
    std::array<uint8_t, 3> gain{};
    std::array<uint16_t, 3> exposure{};
    std::array<Levels, 3> levels{};  // the last measurement
    int captures = 0;
    bool gainSettled = false;  // every channel's gain search ended in its window
};

// Runs the search at `startLine` (600-dpi lines below home) under `light`
// with the default settings file's targets.
CalibrationOutcome calibrate(const Scene& scene, double startLine, Light light = Light::Leds);

// One capture: two lines of 5120 pixels per colour, 8-bit, then the
// block measurement (10-pixel blocks, averaged over both lines).
Levels measure(const Scene& scene, double startLine, int colour, uint8_t offset, uint8_t gainByte,
               uint16_t exposure, Light light, uint64_t& serial);

// The AFE gain encoding the driver applies before sending a gain code.
uint8_t encodeGain(uint8_t code);

}  // namespace kr4v::virt::testing

#endif
