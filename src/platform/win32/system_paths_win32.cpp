// Paths on Windows: the folder of the loaded "kr4vspi.dll" (or of the
// program, when the driver is linked into it), the Windows folder, and
// paths used as they are.
#include <windows.h>

#include "platform/system_paths.h"

namespace kr4v::platform {

namespace {

// The full path of `module`; any length the system reports is provided for.
std::string modulePath(HMODULE module) {
    std::string path(MAX_PATH, '\0');
    for (;;) {
        const DWORD length = GetModuleFileNameA(module, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        if (path.size() >= 32768) return {};
        path.resize(path.size() * 2);
    }
}

}  // namespace

std::string moduleFolder() {
    // No module of that name loaded: the program's own path.
    std::string file = modulePath(GetModuleHandleA("kr4vspi.dll"));
    if (file.empty()) return {};
    // The last backslash past the first character ends the folder.
    const auto cut = file.find_last_of('\\');
    if (cut == std::string::npos || cut == 0) return file;
    file.resize(cut);
    return file;
}

std::string defaultSystemFolder() {
    char folder[MAX_PATH + 1] = {};
    const UINT length = GetWindowsDirectoryA(folder, sizeof folder);
    if (length == 0 || length >= sizeof folder) return {};
    return std::string(folder, length);
}

std::string hostPath(const std::string& driverPath) { return driverPath; }

}  // namespace kr4v::platform
