#pragma once
// Eight 8-bit samples in one 64-bit word, the first in the low byte: the
// converters load and store eight at a time.

#include <bit>
#include <cstdint>
#include <cstring>

namespace kr4v {

static_assert(std::endian::native == std::endian::little, "the first sample is the low byte");

inline uint64_t loadEight(const uint8_t* at) {
    uint64_t eight;
    std::memcpy(&eight, at, sizeof eight);
    return eight;
}

inline void storeEight(uint8_t* at, uint64_t eight) { std::memcpy(at, &eight, sizeof eight); }

inline uint32_t sampleOf(uint64_t eight, uint32_t k) { return static_cast<uint32_t>(eight >> (8 * k)) & 0xFFu; }

}  // namespace kr4v
