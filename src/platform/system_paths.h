#pragma once
// Where the driver finds its files: the folder of the loaded driver library
// (settings files beside it) and the system folder (the firmware image below
// it). Paths are formed in the driver's own backslash syntax and mapped onto
// the host's with hostPath.

#include <string>

namespace kr4v::platform {

// Folder of the loaded driver library, without a trailing separator, in the
// driver's path syntax (backslashes). Empty when it cannot be told.
std::string moduleFolder();

// The system folder: the host's setting (kr4v_set_system_folder), else the
// host system's own (defaultSystemFolder). Backslash syntax, no trailing
// separator.
std::string systemFolder();

// The system's own folder: the Windows folder on Windows, a build-time
// stand-in elsewhere.
std::string defaultSystemFolder();

// Maps a path of the driver's syntax onto the host's: every backslash
// becomes a slash on hosts whose separator is the slash.
std::string hostPath(const std::string& driverPath);

// `path` with slashes turned into backslashes and trailing separators gone.
std::string toDriverSyntax(std::string path);

}  // namespace kr4v::platform
