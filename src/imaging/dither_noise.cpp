#include "imaging/dither_noise.h"

#include <ctime>

namespace kr4v {

namespace {

// Spreads neighbouring seeds (consecutive seconds) over the whole state.
uint32_t mixSeed(uint64_t seed) {
    seed += 0x9E3779B97F4A7C15ull;
    seed = (seed ^ (seed >> 30)) * 0xBF58476D1CE4E5B9ull;
    seed = (seed ^ (seed >> 27)) * 0x94D049BB133111EBull;
    seed ^= seed >> 31;
    const auto state = static_cast<uint32_t>(seed);
    return state != 0 ? state : 0x6D2B79F5u;  // the generator never leaves 0
}

}  // namespace

DitherNoise::DitherNoise(uint64_t seed) : state_(mixSeed(seed)) {}

DitherNoise DitherNoise::fromClock() {
    return DitherNoise(static_cast<uint64_t>(std::time(nullptr)));
}

}  // namespace kr4v
