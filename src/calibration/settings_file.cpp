/*
 * Builds the paths of the two settings files in the driver library's folder and reads integer keys
 * of section "ZQK" from the calibration file. Each value is narrowed to the width its caller
 * keeps.
 */
#include "calibration/settings_file.h"

#include "platform/profile_reader.h"
#include "platform/system_paths.h"

namespace kr4v {

std::string settingsPathIn(const std::string& folder, const char* fileName) {
    return platform::hostPath(folder + fileName);
}

std::string locateSettingsFile() {
    return settingsPathIn(platform::moduleFolder(), kSettingsFileName);
}

std::string locateGammaSettingsFile() {
    return settingsPathIn(platform::moduleFolder(), kGammaSettingsFileName);
}

uint16_t readSetting(const std::string& path, std::string_view key, uint16_t defaultValue) {
    // The cast keeps the low 16 bits, so a stored -1 comes back as 65535 and 70000 as 4464.
    return static_cast<uint16_t>(platform::readProfileInt(path, kSettingsSection, key, defaultValue));
}

uint32_t readSetting32(const std::string& path, std::string_view key, uint32_t defaultValue) {
    // The default goes through int32_t and back, so its bit pattern survives: 0xFFFFFFFF travels
    // as -1.
    return static_cast<uint32_t>(
        platform::readProfileInt(path, kSettingsSection, key, static_cast<int32_t>(defaultValue)));
}

}  // namespace kr4v
