#pragma once
// ScannerState fields owned by the command set: the shared request and
// response buffers of the command routines and the line order table that
// the window planner fills for the reader.

#include <array>
#include <cstdint>

namespace kr4v {

// Frames on the control channel are 64 bytes both ways.
inline constexpr std::size_t kCommandFrameBytes = 64;
// The planner accepts windows of at most this many native lines (and pixels).
inline constexpr uint16_t kMaxWindowLines = 14400;
// One entry per raw line of the largest window, three colours per row.
inline constexpr std::size_t kLineOrderEntries = 3u * kMaxWindowLines;

struct CommandFields {
    // Shared by every command routine; only one command runs at a time.
    std::array<uint8_t, kCommandFrameBytes> commandRequest{};
    std::array<uint8_t, kCommandFrameBytes> commandResponse{};
    // Arrival order of the raw lines: colour code in bits 15-14, output row
    // in bits 13-0; 0 after the last described line. Its own storage.
    std::array<uint16_t, kLineOrderEntries> lineOrder{};
};

}  // namespace kr4v
