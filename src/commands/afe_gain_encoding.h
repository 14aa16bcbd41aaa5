#pragma once
// The analogue front end takes gains as a byte whose values 32..43 are not
// used: gain codes 0..31 pass, 32..51 move up by 12 to 44..63, and anything
// higher saturates at 63.

#include <array>
#include <cstdint>

namespace kr4v {

inline constexpr uint8_t kAfeGainMax = 63;

// Codes firstCode..lastCode are sent as code + add, or as 63 when saturated.
struct AfeGainBand {
    uint8_t firstCode;
    uint8_t lastCode;
    uint8_t add;
    bool saturated;
};

inline constexpr std::array<AfeGainBand, 3> kAfeGainBands{{
    {0, 31, 0, false},
    {32, 51, 12, false},
    {52, 255, 0, true},
}};

// The byte sent for gain code `code`.
constexpr uint8_t encodeAfeGain(uint8_t code) {
    for (const AfeGainBand& band : kAfeGainBands) {
        if (code >= band.firstCode && code <= band.lastCode) {
            return band.saturated ? kAfeGainMax : static_cast<uint8_t>(code + band.add);
        }
    }
    return kAfeGainMax;
}

}  // namespace kr4v
