#include "platform/system_paths.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <mutex>

#include "kr4vspi/kr4v_host.h"

#ifndef KR4V_SYSTEM_FOLDER
#define KR4V_SYSTEM_FOLDER "/usr/local/share/kr4vspi/windows"
#endif

namespace kr4v::platform {

namespace {

std::string toDriverSyntax(std::string path) {
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    while (path.size() > 1 && path.back() == '\\') path.pop_back();
    return path;
}

std::mutex folderLock;
std::string hostSystemFolder;  // empty = build-time default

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

std::string systemFolder() {
    std::lock_guard guard(folderLock);
    return toDriverSyntax(hostSystemFolder.empty() ? std::string(KR4V_SYSTEM_FOLDER) : hostSystemFolder);
}

std::string hostPath(const std::string& driverPath) {
    std::string path = driverPath;
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    return path;
}

}  // namespace kr4v::platform

extern "C" void kr4v_set_system_folder(const char* folder) {
    std::lock_guard guard(kr4v::platform::folderLock);
    kr4v::platform::hostSystemFolder = folder ? folder : "";
}
