#pragma once
// Gamma tables in the shape the driver takes: three sections (red, green,
// blue) of 4096 entries of 0-255 for 8-bit samples, or of 65536 entries of
// 0-65535 for 16-bit samples.

#include <cstdint>
#include <string>
#include <vector>

namespace kr4v::tool {

// Entries per section for a sample depth of 8 or 16 bits.
size_t gammaSectionEntries(int sampleBits);

// out = in^(1/gamma), rounded, the same in all three sections.
std::vector<uint16_t> buildGammaTable(double gamma, int sampleBits);

// Reads a table file: whitespace-separated unsigned integers, one section
// (used for all colours) or three (red, green, blue). false with `error`
// set when the count or a value does not fit the depth.
bool loadGammaTable(const std::string& path, int sampleBits, std::vector<uint16_t>& table,
                    std::string& error);

}  // namespace kr4v::tool
