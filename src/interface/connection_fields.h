#pragma once
// The connection and bookkeeping fields of ScannerState: which scanner the
// instance opens, the open handle, the last device result and the shared
// scratch blocks of the exports.

#include <array>
#include <atomic>
#include <cstdint>

#include "commands/command_port.h"
#include "platform/device_port.h"

namespace kr4v {

struct ConnectionFields {
    // The interface slot (enumeration member index) this instance opens: 0
    // for the default instance, the first scanner found.
    uint32_t scannerSlot = 0;
    platform::Handle controlHandle = platform::kInvalidHandle;
    int32_t deviceKind = 4;
    int32_t pipeRetriesAtOpen = 1;
    uint8_t firmwareBank = 1;
    // Own storage: the found-index list of the last enumeration.
    std::array<uint32_t, 128> scannerIndexList{};
    int32_t calibrationNeeded = 1;
    std::array<uint8_t, 64> requestScratch{};
    std::array<uint8_t, 96> deviceInfoBlock{};
    uint8_t testModeEntered = 0;
    // Result (1/0) of the last recorded device operation.
    std::atomic<int32_t> lastResult{0};

    // Test switches set by TestEntry.
    uint16_t skipShading = 0;
    int32_t directReadMode = 0;
    int16_t directReadPace = 0;
};

// A command port on the connection's handle (messages off), with frames of
// its own.
inline CommandPort commandPortOf(const ConnectionFields& c) {
    return CommandPort{c.controlHandle, c.deviceKind, nullptr, kMessagesOff, {}, {}};
}

}  // namespace kr4v
