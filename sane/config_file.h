#pragma once
// The back end's configuration file, kr4v.conf. One setting a line; '#'
// starts a comment:
//
//   virtual [options]      offer a virtual scanner with these options
//                          (comma-separated key=value, as kr4v_virtual_attach
//                          takes them); each line is one device
//   system-folder DIR      folder holding system32/drivers/du4raz.aro, the
//                          scanner's firmware image
//
// The file is looked up as SANE looks up every back end's: in the folders
// of SANE_CONFIG_DIR (colon-separated; a trailing colon adds the default
// folder after them), else in the default folder.

#include <istream>
#include <optional>
#include <string>
#include <vector>

namespace kr4v::sane {

struct BackendConfig {
    std::vector<std::string> virtualScanners;  // options of each `virtual` line
    std::string systemFolder;                  // empty: the driver's own default
};

// Parses the text of a configuration file; unknown lines are skipped with a
// warning on the debug log.
BackendConfig parseConfig(std::istream& text);

// The folders to look in, in order, for SANE_CONFIG_DIR (may be null).
std::vector<std::string> configFolders(const char* saneConfigDir, const std::string& defaultFolder);

// The configuration read from the first folder holding kr4v.conf; the
// defaults when none does.
BackendConfig loadConfig(const std::vector<std::string>& folders);

}  // namespace kr4v::sane
