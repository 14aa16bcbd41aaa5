#pragma once
// Where the driver finds its files: the folder of the loaded driver library
// (settings files beside it) and the stand-in for the system folder (the
// firmware image below it). Paths are formed in the driver's own backslash
// syntax and mapped onto the host's with hostPath.

#include <string>

namespace kr4v::platform {

// Folder of the loaded driver library, without a trailing separator, in the
// driver's path syntax (backslashes). Empty when it cannot be told.
std::string moduleFolder();

// The system folder stand-in: the host's setting (kr4v_set_system_folder),
// else the build-time default. Backslash syntax, no trailing separator.
std::string systemFolder();

// Maps a path of the driver's syntax onto the host's: every backslash
// becomes a slash.
std::string hostPath(const std::string& driverPath);

}  // namespace kr4v::platform
