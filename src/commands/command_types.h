#pragma once
// The four leading arguments that every command routine takes, and the
// shared rule for failure messages.

#include <cstdint>

#include "platform/device_port.h"

namespace kr4v {

// Owner window for failure messages (may be null).
using OwnerWindow = void*;

// Message modes 1 and 2 show a routine's failure message; 0 (and any other
// value) never does. Every caller inside the library passes 0.
inline constexpr int32_t kMessagesOff = 0;
inline constexpr int32_t kMessagesOn = 1;

// Caption of every failure message of the command library.
inline constexpr const char* kCommandCaption = "VIZ.LIB";

// The kind of device this library always talks to.
inline constexpr int32_t kScannerKind = 4;

}  // namespace kr4v
