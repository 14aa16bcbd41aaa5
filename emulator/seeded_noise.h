// Counter-based random numbers for the virtual scanner: every value is a pure
// function of (seed, key...), so a line repeats exactly when it is sampled
// again with the same serial, whatever order lines are asked for in.
#ifndef KR4V_EMULATOR_SEEDED_NOISE_H
#define KR4V_EMULATOR_SEEDED_NOISE_H

#include <cstdint>

namespace kr4v::virt {

// The splitmix64 finaliser: a cheap, well-mixed 64-bit hash.
constexpr uint64_t mixBits(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

constexpr uint64_t hashKey(uint64_t seed, uint64_t a, uint64_t b, uint64_t c) {
    return mixBits(mixBits(mixBits(seed ^ a) + b) + c);
}

// Uniform in [-0.5, 0.5).
constexpr double centredUniform(uint64_t hash) {
    return static_cast<double>(hash >> 11) * (1.0 / 9007199254740992.0) - 0.5;
}

// Near-Gaussian with unit standard deviation: the sum of four 16-bit uniforms
// taken from one hash (Irwin-Hall), scaled by sqrt(3).
inline double unitGaussian(uint64_t hash) {
    double sum = 0;
    for (int i = 0; i < 4; ++i) {
        sum += static_cast<double>((hash >> (16 * i)) & 0xFFFF) * (1.0 / 65536.0);
    }
    return (sum - 2.0) * 1.7320508075688772;
}

}  // namespace kr4v::virt

#endif
