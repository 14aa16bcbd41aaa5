// Paths on a POSIX host: the driver library's folder from the dynamic
// linker, a build-time stand-in for the system folder, and slashes for the
// driver's backslashes.
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include "platform/system_paths.h"

#ifndef KR4V_SYSTEM_FOLDER
#define KR4V_SYSTEM_FOLDER "/usr/local/share/kr4vspi/windows"
#endif

namespace kr4v::platform {

namespace {

// The address of a routine of this library: dladdr names the object that
// holds it, which is the driver library itself (or the program it is
// linked into statically).
void moduleAnchor() {}

}  // namespace

std::string moduleFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&moduleAnchor), &info) == 0 || !info.dli_fname) return {};
    // The main program's own name comes back as it was started; make it whole.
    char resolved[PATH_MAX];
    const char* name = realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
    std::string file = toDriverSyntax(name);
    const auto cut = file.find_last_of('\\');
    if (cut == std::string::npos) return ".";
    return cut == 0 ? std::string("\\") : file.substr(0, cut);
}

std::string defaultSystemFolder() { return KR4V_SYSTEM_FOLDER; }

std::string hostPath(const std::string& driverPath) {
    std::string path = driverPath;
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    return path;
}

}  // namespace kr4v::platform
