// The scanner's side of the wire: the kernel driver's device-control codes,
// the command codes its firmware understands and the status bytes it answers.
// Everything here is what travels on the wire; nothing is borrowed from the
// driver library.
#ifndef KR4V_EMULATOR_WIRE_FORMAT_H
#define KR4V_EMULATOR_WIRE_FORMAT_H

#include <array>
#include <cstdint>
#include <optional>

namespace kr4v::virt {

inline constexpr uint32_t kFrameBytes = 64;

// Sub-channels of the control pipe, each a pair of device-control codes.
enum class SubChannel : int { Commands = 0, Blocks = 1, DriverFlag = 2 };

struct SubChannelCodes {
    uint32_t write;
    uint32_t read;
};

inline constexpr std::array<SubChannelCodes, 3> kSubChannelCodes{{
    {0x228040, 0x228044},  // scanner commands
    {0x228048, 0x22804C},  // eight-entry command blocks
    {0x228050, 0x228054},  // driver flag
}};

// Firmware block transfers, one code per bank (banks 0 and 3 share one).
inline constexpr uint32_t kFirmwareBlockBank0 = 0x228024;
inline constexpr uint32_t kFirmwareBlockBank1 = 0x22802C;
inline constexpr uint32_t kFirmwareBlockBank2 = 0x228034;
// Largest block the driver carries in one call (14-bit length).
inline constexpr uint32_t kFirmwareBlockLimit = 16383;

// What one device-control code asks for.
struct ControlCodeMeaning {
    enum class Kind { WriteRequest, ReadResponse, FirmwareBlock };
    Kind kind;
    SubChannel channel = SubChannel::Commands;
};

constexpr std::optional<ControlCodeMeaning> decodeControlCode(uint32_t code) {
    for (int i = 0; i < 3; ++i) {
        const auto channel = static_cast<SubChannel>(i);
        if (code == kSubChannelCodes[i].write) return ControlCodeMeaning{ControlCodeMeaning::Kind::WriteRequest, channel};
        if (code == kSubChannelCodes[i].read) return ControlCodeMeaning{ControlCodeMeaning::Kind::ReadResponse, channel};
    }
    if (code == kFirmwareBlockBank0 || code == kFirmwareBlockBank1 || code == kFirmwareBlockBank2)
        return ControlCodeMeaning{ControlCodeMeaning::Kind::FirmwareBlock};
    return std::nullopt;
}

// Status byte 0 of every response frame.
inline constexpr uint8_t kStatusAccepted = 0;
inline constexpr uint8_t kStatusBusy = 1;
inline constexpr uint8_t kStatusRefused = 2;

// Scanner commands (sub-channel 0).
namespace command {
inline constexpr uint8_t kPower = 0x10;
inline constexpr uint8_t kStatus = 0x17;
inline constexpr uint8_t kScanWindow = 0x20;
inline constexpr uint8_t kAfe = 0x22;
inline constexpr uint8_t kPark = 0x24;
inline constexpr uint8_t kTestMode = 0x25;
inline constexpr uint8_t kIdentify = 0x2E;
inline constexpr uint8_t kStartData = 0x35;
inline constexpr uint8_t kStartScan = 0x43;
inline constexpr uint8_t kFirmwareSize = 0x69;
inline constexpr uint8_t kAdapterMove = 0x74;
inline constexpr uint8_t kExposure = 0x76;
}  // namespace command

// Eight-entry command blocks (sub-channel 1).
namespace block {
inline constexpr uint8_t kStop = 0x41;
inline constexpr uint8_t kFirmwareState = 0x70;
inline constexpr uint8_t kKeys = 0x74;
}  // namespace block

// Driver flag requests (sub-channel 2).
namespace flag {
inline constexpr uint8_t kGet = 0x00;
inline constexpr uint8_t kSet = 0x01;
}  // namespace flag

// State byte 3 of the 0x17 answer.
inline constexpr uint8_t kStateReady = 0;
inline constexpr uint8_t kStateMoving = 1;
inline constexpr uint8_t kStateWarming = 3;

// Byte 2 of the 0x70 block answer when the scanner runs its firmware.
inline constexpr uint8_t kFirmwarePresent = 0xFF;

}  // namespace kr4v::virt

#endif
