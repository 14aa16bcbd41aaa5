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
    // The quotient is rounded to single precision, the scaling is not: a
    // single-precision value times 65535 is exact in double precision, and
    // truncating the exact product keeps, for example, 1557/2000 of full
    // scale at 51018 where a rounded product would reach 51019.
    return static_cast<uint16_t>(static_cast<double>(f) * 65535.0);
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
