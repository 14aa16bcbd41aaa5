/*
 * Rounds a requested dpi down to a supported step, together with its mode bit and mode1200 flag.
 * chooseResolution is the pure lookup, and roundResolution also stores both flags in the fields.
 */
#include "interface/round_resolution.h"

#include <array>

#include "interface/scan_parameter_fields.h"


namespace kr4v {

namespace {

struct ResolutionStep {
    uint16_t atLeast;
    ResolutionChoice choice;
};

// Checked from the top. At 600 dpi the mode bit is set for 8-bit grey only.
constexpr std::array<ResolutionStep, 5> kSteps{{
    {1200, {1200, 0, 1}},
    {600, {600, 0, 0}},
    {300, {300, 1, 0}},
    {150, {150, 1, 0}},
    {75, {75, 1, 0}},
}};
constexpr ResolutionChoice kLowest{50, 1, 0};

}  // namespace

// Steps run from 1200 downward, and the first step the request reaches wins. Example: 450 passes
// 1200 and 600 and takes 300 with mode bit 1. A request of 40 reaches no step and gets 50.
ResolutionChoice chooseResolution(uint16_t requested, uint16_t scanMode) {
    for (const ResolutionStep& step : kSteps) {
        if (requested < step.atLeast) continue;
        ResolutionChoice choice = step.choice;
        if (choice.resolution == 600 && scanMode == 1) choice.resolutionModeBit = 1;
        return choice;
    }
    return kLowest;
}

uint16_t roundResolution(ScanParameterFields& s, uint16_t requested, uint16_t scanMode) {
    const ResolutionChoice choice = chooseResolution(requested, scanMode);
    s.resolutionModeBit = choice.resolutionModeBit;
    s.mode1200 = choice.mode1200;
    return choice.resolution;
}

}  // namespace kr4v
