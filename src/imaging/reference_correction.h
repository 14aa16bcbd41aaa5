#pragma once
// Shading of 16-bit samples against per-pixel white and black references, in
// single precision and in a fixed order of operations so that every build
// gives the same values (the build keeps multiply-adds apart).

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Pixels the 16-bit converters correct in one go (on the caller's stack).
inline constexpr uint32_t kCorrectionBlock = 256;

// correctSample16 of `count` raw samples (16-bit little endian) at `line`,
// each between its own references, into out[0 .. count-1]. With SSE2 eight
// samples go at a time through the same single-precision operations in the
// same order (integer to float, the division, the clamps, the product, the
// truncation), so every value equals what correctSample16 gives.
inline void correctSamples16(const uint8_t* line, const uint16_t* white, const uint16_t* black,
                             uint16_t* out, uint32_t count) {
    static_assert(std::endian::native == std::endian::little, "samples arrive low byte first");
    uint32_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi32(1);
    const __m128i fullScale = _mm_set1_epi32(65535);
    const __m128i bias = _mm_set1_epi32(32768);
    const __m128 unit = _mm_set1_ps(1.0f);
    const __m128 scale = _mm_set1_ps(65535.0f);
    // Four samples as 32-bit lanes: the corrected values, still 32-bit.
    const auto four = [&](__m128i s, __m128i w, __m128i b) {
        const __m128i span = _mm_sub_epi32(w, b);
        const __m128i equal = _mm_cmpeq_epi32(span, zero);
        // Equal references divide by one here; their lanes are replaced below.
        const __m128 d = _mm_cvtepi32_ps(_mm_or_si128(_mm_andnot_si128(equal, span), _mm_and_si128(equal, one)));
        __m128 f = _mm_div_ps(_mm_cvtepi32_ps(_mm_sub_epi32(s, b)), d);
        f = _mm_min_ps(_mm_max_ps(f, _mm_setzero_ps()), unit);
        const __m128i scaled = _mm_cvttps_epi32(_mm_mul_ps(f, scale));
        const __m128i full = _mm_and_si128(_mm_cmpgt_epi32(s, b), fullScale);
        return _mm_or_si128(_mm_andnot_si128(equal, scaled), _mm_and_si128(equal, full));
    };
    for (; i + 8 <= count; i += 8) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + 2 * size_t{i}));
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(white + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(black + i));
        const __m128i low = four(_mm_unpacklo_epi16(s, zero), _mm_unpacklo_epi16(w, zero), _mm_unpacklo_epi16(b, zero));
        const __m128i high = four(_mm_unpackhi_epi16(s, zero), _mm_unpackhi_epi16(w, zero), _mm_unpackhi_epi16(b, zero));
        // 0 .. 65535 to 16 bits: packed with signed saturation around 32768.
        const __m128i packed = _mm_packs_epi32(_mm_sub_epi32(low, bias), _mm_sub_epi32(high, bias));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_xor_si128(packed, _mm_set1_epi16(-32768)));
    }
#endif
    for (; i < count; ++i) out[i] = correctSample16(loadSample16(line + 2 * size_t{i}), white[i], black[i]);
}

}  // namespace kr4v
