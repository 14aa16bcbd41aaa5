/*
 * Reads kr4v.conf. configFolders turns SANE_CONFIG_DIR into an ordered list of folders. loadConfig
 * opens kr4v.conf in the first folder where it can be opened and passes the stream to parseConfig,
 * which builds a BackendConfig line by line. Only that first file is read; files in later folders
 * are not merged.
 */
#include "sane/config_file.h"

#include <fstream>
#include <sstream>

#include "sane/debug_log.h"

namespace kr4v::sane {

namespace {

constexpr const char* kConfigName = "kr4v.conf";

std::string trim(const std::string& text) {
    // Strips spaces, tabs and carriage returns from both ends; an all-blank line becomes empty.
    const auto begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos) return {};
    const auto end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

}  // namespace

BackendConfig parseConfig(std::istream& text) {
    BackendConfig config;
    std::string line;
    int number = 0;
    while (std::getline(text, line)) {
        ++number;
        // A '#' anywhere ends the line, including one inside a value.
        if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        line = trim(line);
        if (line.empty()) continue;
        const auto space = line.find_first_of(" \t");
        const std::string key = line.substr(0, space);
        // The key is the first word and the value is the trimmed rest, so "system-folder   /opt/fw
        // " gives the value "/opt/fw".
        const std::string value = space == std::string::npos ? std::string() : trim(line.substr(space));
        if (key == "virtual") {
            // A bare `virtual` line still adds a device, with empty options, meaning the defaults.
            config.virtualScanners.push_back(value);
        } else if (key == "system-folder" && !value.empty()) {
            // A later system-folder line replaces an earlier one; one without a value falls
            // through to the warning.
            config.systemFolder = value;
        } else {
            debugPrint(kDebugWarning, "%s line %d not understood: %s", kConfigName, number, line.c_str());
        }
    }
    return config;
}

std::vector<std::string> configFolders(const char* saneConfigDir, const std::string& defaultFolder) {
    if (saneConfigDir == nullptr || *saneConfigDir == '\0') return {defaultFolder};
    std::vector<std::string> folders;
    std::string list = saneConfigDir;
    // Checked before splitting: "/a::/b:" yields "/a" and "/b" and then the default folder, with
    // the empty pieces skipped.
    const bool appendDefault = list.back() == ':';
    std::stringstream parts(list);
    std::string folder;
    while (std::getline(parts, folder, ':')) {
        if (!folder.empty()) folders.push_back(folder);
    }
    if (appendDefault) folders.push_back(defaultFolder);
    return folders;
}

BackendConfig loadConfig(const std::vector<std::string>& folders) {
    for (const std::string& folder : folders) {
        const std::string path = folder + "/" + kConfigName;
        std::ifstream file(path);
        if (!file) continue;
        debugPrint(kDebugInfo, "reading %s", path.c_str());
        return parseConfig(file);
    }
    debugPrint(kDebugInfo, "no %s found; defaults apply", kConfigName);
    return {};
}

}  // namespace kr4v::sane
