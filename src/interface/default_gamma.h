#pragma once
// The library's default gamma tables, built by SetParameters when the caller
// passes none.

#include <cstdint>
#include <memory>

#include "interface/scan_parameter_fields.h"

namespace kr4v {

inline constexpr int32_t kGammaDefault = 14;  // ten times the gamma value
inline constexpr uint32_t kGammaEntries8 = 4096;
inline constexpr uint32_t kGammaEntries16 = 65536;

// "GammaDefault" of section "Default Setting" in "\pvwm.ini" beside the
// library; 14 when the file or key is missing or the value is 0 or below.
int32_t readGammaDefault();

// Three identical sections (red, green, blue) of `entries` u16 values
// v = trunc(pow(i / (entries - 1), 10 / gammaDefault) * outMax); null when
// the table cannot be allocated.
std::unique_ptr<uint16_t[]> buildGammaTable(uint32_t entries, uint32_t outMax, int32_t gammaDefault);

// Builds the default table for `scanMode` into `fields` (modes 1, 2, 9,
// 10; any other mode builds nothing). Returns 0 only when a table was
// due and could not be allocated.
int32_t buildDefaultGamma(ScanParameterFields& fields, uint16_t scanMode);

}  // namespace kr4v
