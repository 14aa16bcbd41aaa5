#pragma once
// The command port: what every command routine talks through. It names the
// pipe handle and the device kind, who sees failure messages, and holds the
// request and response frames the routine lays and reads. A port belongs to
// one thread at a time; two ports on the same handle are independent.

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/device_port.h"

namespace kr4v {

// Owner window for failure messages (may be null).
using OwnerWindow = void*;

// Message modes 1 and 2 show a routine's failure message; 0 (and any other
// value) never does. Every caller inside the library uses 0.
inline constexpr int32_t kMessagesOff = 0;
inline constexpr int32_t kMessagesOn = 1;

// Caption of every failure message of the command library.
inline constexpr const char* kCommandCaption = "VIZ.LIB";

// The kind of device this library always talks to.
inline constexpr int32_t kScannerKind = 4;

// Frames on the control channel are 64 bytes both ways.
inline constexpr std::size_t kCommandFrameBytes = 64;

struct CommandPort {
    platform::Handle handle = platform::kInvalidHandle;
    int32_t kind = kScannerKind;
    OwnerWindow owner = nullptr;
    int32_t messageMode = kMessagesOff;
    // The frames of the command under way.
    std::array<uint8_t, kCommandFrameBytes> commandRequest{};
    std::array<uint8_t, kCommandFrameBytes> commandResponse{};
};

// A port on the same handle and kind that shows no messages.
inline CommandPort quietPort(const CommandPort& port) {
    return CommandPort{port.handle, port.kind, port.owner, kMessagesOff, {}, {}};
}

}  // namespace kr4v
