#pragma once
// Shading of 16-bit samples against per-pixel white and black references, in
// single precision and in a fixed order of operations so that every build
// gives the same values (the build keeps multiply-adds apart).

#include <cstdint>

namespace kr4v {

// The corrected 16-bit value of raw sample `s` between `black` and `white`.
inline uint16_t correctSample16(uint16_t s, uint16_t white, uint16_t black) {
    const int32_t span = static_cast<int32_t>(white) - static_cast<int32_t>(black);
    // Equal references: everything above them is full scale, the rest black
    // (what the division would give for the ones that have a sign).
    if (span == 0) return s > black ? 65535 : 0;
    const float d = static_cast<float>(span);
    float f = static_cast<float>(static_cast<int32_t>(s) - static_cast<int32_t>(black)) / d;
    if (f < 0.0f) f = 0.0f;
    if (f > 1.0f) f = 1.0f;
    // The product is rounded to single precision too, then truncated: with
    // references 65535 and 0 every sample comes back as it was (s / 65535
    // rounded, times 65535 rounded, is s again), where the exact product
    // of the rounded quotient falls just below s for about half of them.
    return static_cast<uint16_t>(f * 65535.0f);
}

// A 16-bit sample stored low byte first.
inline uint16_t loadSample16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline void storeSample16(uint8_t* p, uint16_t value) {
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace kr4v
