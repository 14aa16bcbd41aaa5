#pragma once
// DitherNoise: uniformly distributed 4-bit values for the random dither of
// 8-bit grey with gamma. Each converter call makes its own generator, seeded
// from the clock in seconds, so no state is shared with anything else in the
// process.

#include <cstdint>

namespace kr4v {

class DitherNoise {
public:
    explicit DitherNoise(uint64_t seed);
    // A generator seeded from the current time in seconds.
    static DitherNoise fromClock();

    // The next value, 0 to 15.
    uint32_t next() {
        if (left_ == 0) refill();
        const uint32_t value = bits_ & 15;
        bits_ >>= 4;
        --left_;
        return value;
    }

    // The next eight values at once, the first in the low nibble: what eight
    // calls of next() would give.
    uint32_t nextEight() {
        const uint32_t have = left_;
        const uint32_t kept = bits_;
        refill();
        if (have == 0) {
            left_ = 0;
            return bits_;
        }
        const uint32_t eight = kept | (bits_ << (4 * have));
        bits_ >>= 4 * (8 - have);
        left_ = have;
        return eight;
    }

private:
    void refill() {
        // xorshift32: every nibble of its output is uniform over 0..15.
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        bits_ = state_;
        left_ = 8;
    }

    uint32_t state_;
    uint32_t bits_ = 0;
    uint32_t left_ = 0;
};

}  // namespace kr4v
