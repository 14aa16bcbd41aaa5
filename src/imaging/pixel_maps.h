#pragma once
// The per-pixel maps of 8-bit shading: for each pixel position of a line and
// each colour, a 256-entry map from raw sample to corrected sample, so that
// the row converters correct a sample with one lookup.
//
// A shading map depends on its position only through the position's white
// level (a byte), everything else being the same for the whole colour. So a
// colour needs at most 256 distinct maps, and positions with the same level
// share one: the maps live in a bank of one map per level plus the identity,
// and each position's pointer leads into it. A row then touches only the few
// maps of the levels along the line, a few kilobytes that stay in the
// nearest cache, instead of 5120 maps at the same offset of 256-byte blocks,
// whose entries fall into the same few cache sets.

#include <array>
#include <cstddef>
#include <cstdint>

namespace kr4v {

inline constexpr int kMapPixels = 5120;
inline constexpr uint32_t kMapBytes = 256;
// Maps per bank: one per white level, then the identity.
inline constexpr uint32_t kLevelMaps = 256;
inline constexpr uint32_t kIdentityMap = kLevelMaps;
inline constexpr size_t kMapBankBytes = size_t{kLevelMaps + 1} * kMapBytes;

// The maps of one colour, one pointer per pixel position. With a bank the
// pointers lead into it; without one (null) every pointer leads to storage
// of that position's own, and shading writes each map there.
struct PixelMapSet : std::array<uint8_t*, kMapPixels> {
    uint8_t* bank = nullptr;
};

// The bank's map of white level `level`, and its identity map.
inline uint8_t* levelMap(const PixelMapSet& set, uint32_t level) { return set.bank + size_t{level} * kMapBytes; }
inline uint8_t* identityMap(const PixelMapSet& set) { return levelMap(set, kIdentityMap); }

// Fills the identity map of `bank` (kMapBankBytes) and points every position
// of `set` at it.
void attachMapBank(PixelMapSet& set, uint8_t* bank);
// Points every position of a set with a bank at the identity map.
void resetToIdentity(PixelMapSet& set);

}  // namespace kr4v
