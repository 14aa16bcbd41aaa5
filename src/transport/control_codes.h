#pragma once
// Device-control codes of the scanner's kernel driver (device type 0x22,
// buffered method, access 2). They are wire format: a replacement driver
// answers to the same codes.

#include <array>
#include <cstdint>

namespace kr4v {

struct SubChannelCodes {
    uint32_t writeRequest;
    uint32_t readResponse;
};

// Indexed by the sub-channel selector; any selector other than 1 or 2 uses entry 0.
inline constexpr std::array<SubChannelCodes, 3> kSubChannelCodes{{
    {0x228040, 0x228044},  // scanner commands
    {0x228048, 0x22804C},  // eight-entry command blocks
    {0x228050, 0x228054},  // driver flag
}};

inline constexpr uint8_t kBlockChannel = 1;
inline constexpr uint8_t kDriverChannel = 2;

inline constexpr SubChannelCodes subChannelCodes(uint8_t selector) {
    return selector < kSubChannelCodes.size() ? kSubChannelCodes[selector] : kSubChannelCodes[0];
}

// Firmware block codes, indexed by the bank in bits 15-14 of the length word.
inline constexpr std::array<uint32_t, 4> kFirmwareBlockCodes{0x228024, 0x22802C, 0x228034,
                                                             0x228024};
inline constexpr uint16_t kFirmwareLengthMask = 0x3FFF;

}  // namespace kr4v
