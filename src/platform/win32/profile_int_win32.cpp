// The settings go through the system's profile reader.
#include <windows.h>

#include "platform/profile_reader.h"

namespace kr4v::platform {

// Returns what the system reads for `key` under `section` in the file at `path`, falling back to
// `defaultValue`.
int32_t readProfileInt(const std::string& path, std::string_view section, std::string_view key,
                       int32_t defaultValue) {
    // Copies give the terminators that a string_view need not have.
    const std::string sectionName(section);
    const std::string keyName(key);
    return static_cast<int32_t>(GetPrivateProfileIntA(sectionName.c_str(), keyName.c_str(), defaultValue,
                                                      path.c_str()));
}

}  // namespace kr4v::platform
