#pragma once
// Byte 10 of the scan-window request carries the channel layout in bits 0-2
// and a sample format code in bits 3-7 chosen by the bits per sample. Some
// formats take bit 5 from the format option and bit 7 from the wide-sample
// bit; the others fix them.

#include <array>
#include <cstdint>

namespace kr4v {

struct SampleFormat {
    uint16_t bitsPerSample;
    uint8_t fixedBits;     // bits 3-7 that the format always sets
    bool optionBit5;       // bit 5 follows the format option
    bool wideBit7;         // bit 7 follows the wide-sample bit
};

inline constexpr uint8_t kFormatBit5 = 0x20;
inline constexpr uint8_t kFormatBit7 = 0x80;

inline constexpr std::array<SampleFormat, 6> kSampleFormats{{
    {6, 0xC0, true, false},
    {7, 0xC8, true, false},
    {10, 0x08, true, true},
    {12, 0x10, true, true},
    {14, 0x10, true, true},
    {16, 0x20, false, true},
}};
// 8 bits and every value not in the table.
inline constexpr SampleFormat kPlainSamples{8, 0x80, true, false};

constexpr const SampleFormat& sampleFormat(uint16_t bitsPerSample) {
    for (const SampleFormat& format : kSampleFormats) {
        if (format.bitsPerSample == bitsPerSample) return format;
    }
    return kPlainSamples;
}

// Bits 3-7 of byte 10.
constexpr uint8_t sampleFormatCode(uint16_t bitsPerSample, uint8_t formatOption, uint8_t wide) {
    const SampleFormat& format = sampleFormat(bitsPerSample);
    uint8_t code = format.fixedBits;
    if (format.optionBit5 && (formatOption & 1)) code |= kFormatBit5;
    if (format.wideBit7 && (wide & 1)) code |= kFormatBit7;
    return code;
}

}  // namespace kr4v
