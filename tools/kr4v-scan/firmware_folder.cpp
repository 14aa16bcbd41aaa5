/*
 * Picks the folder that stands in for the system folder, hands it to the driver and forms the
 * firmware image's path below it.
 */
#include "firmware_folder.h"

#include <kr4vspi/kr4v_host.h>
#include <sys/stat.h>

namespace kr4v::tool {

namespace {

// Marked maybe_unused because only the build-folder branch calls it.
[[maybe_unused]] bool isDirectory(const char* path) {
    struct stat status {};
    return stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

std::string chooseSystemFolder(const std::string& given) {
    if (!given.empty()) return given;
#ifdef KR4V_BUILD_SYSTEM_FOLDER
    if (isDirectory(KR4V_BUILD_SYSTEM_FOLDER)) return KR4V_BUILD_SYSTEM_FOLDER;
#endif
    return {};
}

void applySystemFolder(const std::string& folder) {
    kr4v_set_system_folder(folder.empty() ? nullptr : folder.c_str());
}

std::string firmwareImagePath(const std::string& folder) {
    return folder + "/system32/drivers/du4raz.aro";
}

}  // namespace kr4v::tool
