#pragma once
// Entries of the line order table: one per raw line on the data pipe, in
// arrival order, with the colour code in bits 15-14 and the output row in
// bits 13-0.

#include <cstddef>
#include <cstdint>

namespace kr4v {

// The planner accepts windows of at most this many native lines (and pixels).
inline constexpr uint16_t kMaxWindowLines = 14400;
// One entry per raw line of the largest window, three colours per row.
inline constexpr std::size_t kLineOrderEntries = 3u * kMaxWindowLines;

// Colour codes of raw lines; kNoLine marks an entry that describes no line.
inline constexpr uint8_t kNoLine = 0;
inline constexpr uint8_t kBlueLine = 1;
inline constexpr uint8_t kGreenLine = 2;
inline constexpr uint8_t kRedLine = 3;

inline constexpr uint16_t kLineRowMask = 0x3FFF;
inline constexpr unsigned kLineColourShift = 14;

struct LineEntry {
    uint16_t row;
    uint8_t colour;
};

constexpr uint16_t makeLineEntry(uint16_t row, uint8_t colour) {
    return static_cast<uint16_t>((row & kLineRowMask) | (colour << kLineColourShift));
}

// Row and colour code of entry `index` of `table`.
constexpr LineEntry decodeLineEntry(const uint16_t* table, std::size_t index) {
    const uint16_t entry = table[index];
    return {static_cast<uint16_t>(entry & kLineRowMask),
            static_cast<uint8_t>(entry >> kLineColourShift)};
}

}  // namespace kr4v
