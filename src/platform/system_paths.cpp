/*
 * Keeps the host's system-folder setting under a mutex. systemFolder copies it under the lock,
 * falls back to defaultSystemFolder when it is empty, and turns either into backslash syntax.
 */
#include "platform/system_paths.h"

#include <mutex>

#include "kr4vspi/kr4v_host.h"

namespace kr4v::platform {

namespace {

std::mutex folderLock;
std::string hostSystemFolder;  // empty = the host system's own folder

}  // namespace

std::string toDriverSyntax(std::string path) {
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    while (path.size() > 1 && path.back() == '\\') path.pop_back();
    return path;
}

std::string systemFolder() {
    std::string folder;
    {
        std::lock_guard guard(folderLock);
        folder = hostSystemFolder;
    }
    return toDriverSyntax(folder.empty() ? defaultSystemFolder() : folder);
}

}  // namespace kr4v::platform

extern "C" void kr4v_set_system_folder(const char* folder) {
    std::lock_guard guard(kr4v::platform::folderLock);
    kr4v::platform::hostSystemFolder = folder ? folder : "";
}
