#pragma once
// The device transport's fields of a driver instance: the path table of the
// last enumeration and the pipe-open retries.

#include <array>
#include <cstdint>

namespace kr4v {

inline constexpr uint32_t kPathSlotCount = 128;
inline constexpr uint32_t kPathSlotBytes = 256;

struct TransportFields {
    // Interface paths by enumeration member index; an empty slot starts with 0.
    std::array<std::array<char, kPathSlotBytes>, kPathSlotCount> devicePaths{};
    uint32_t foundScanners = 0;
    uint32_t pipeOpenRetries = 200;
    // "<slot path>\<pipe name>" is built here before the pipe is opened.
    std::array<char, kPathSlotBytes> pipePathBuffer{};
};

}  // namespace kr4v
