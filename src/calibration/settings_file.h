#pragma once
// The calibration settings file "\zqkr4v.ini" (section "ZQK") and the gamma
// settings file "\pvwm.ini", both beside the loaded driver library. Both are
// optional: a missing file, section or key gives the built-in default.

#include <cstdint>
#include <string>
#include <string_view>

namespace kr4v {

inline constexpr const char* kSettingsFileName = "\\zqkr4v.ini";
inline constexpr const char* kGammaSettingsFileName = "\\pvwm.ini";
inline constexpr const char* kSettingsSection = "ZQK";

// `folder` (driver path syntax) joined with `fileName` ("\name.ini") and
// mapped onto the host's path syntax. Any length is provided for.
std::string settingsPathIn(const std::string& folder, const char* fileName);

// Host path of "\zqkr4v.ini" in the driver library's folder. Callers form it
// afresh for every batch of reads.
std::string locateSettingsFile();
// Host path of "\pvwm.ini" in the driver library's folder.
std::string locateGammaSettingsFile();

// One key of section "ZQK" of `path`, kept as its low 16 bits.
uint16_t readSetting(const std::string& path, std::string_view key, uint16_t defaultValue);
// The same, kept as 32 bits (ADJEXPOSURE).
uint32_t readSetting32(const std::string& path, std::string_view key, uint32_t defaultValue);

}  // namespace kr4v
