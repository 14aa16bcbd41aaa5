// The virtual scanner's firmware image "du4raz.aro": a 16-byte header (magic,
// body length, CRC-32 of the body) and the body. The build writes it with
// make_firmware_image; the scanner runs an image only when all three check.
#ifndef KR4V_EMULATOR_FIRMWARE_IMAGE_H
#define KR4V_EMULATOR_FIRMWARE_IMAGE_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kr4v::virt::firmware {

inline constexpr std::array<uint8_t, 8> kMagic{'K', 'R', '4', 'V', 'F', 'W', 0x01, 0x00};
inline constexpr size_t kHeaderBytes = 16;
// 3000 bytes in all: rounds to one 4096-byte block in bank 1.
inline constexpr size_t kBodyBytes = 2984;
inline constexpr size_t kImageBytes = kHeaderBytes + kBodyBytes;

inline uint32_t crc32(const uint8_t* data, size_t length) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline uint32_t readLe32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void writeLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// The image the build installs: a fixed, repeatable body.
inline std::vector<uint8_t> buildImage() {
    std::vector<uint8_t> image(kImageBytes, 0);
    for (size_t i = 0; i < kMagic.size(); ++i) image[i] = kMagic[i];
    uint32_t state = 0x2545F491u;
    for (size_t i = 0; i < kBodyBytes; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        image[kHeaderBytes + i] = uint8_t(state >> 24);
    }
    writeLe32(&image[8], uint32_t(kBodyBytes));
    writeLe32(&image[12], crc32(&image[kHeaderBytes], kBodyBytes));
    return image;
}

// True when the first `size` bytes of `data` are a whole, unaltered image.
inline bool verifyImage(const uint8_t* data, size_t size) {
    if (size < kHeaderBytes) return false;
    for (size_t i = 0; i < kMagic.size(); ++i)
        if (data[i] != kMagic[i]) return false;
    const uint32_t body = readLe32(data + 8);
    if (size_t(body) + kHeaderBytes != size) return false;
    return crc32(data + kHeaderBytes, body) == readLe32(data + 12);
}

}  // namespace kr4v::virt::firmware

#endif
