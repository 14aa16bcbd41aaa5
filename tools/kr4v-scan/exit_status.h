#pragma once
// The exit statuses of kr4v-scan: one per way a scan can end, so scripts
// can tell a missing scanner from a full disk without parsing messages.

#include <span>
#include <string_view>

namespace kr4v::tool {

enum class ExitStatus : int {
    ok = 0,
    internalError = 1,
    badOption = 2,
    noScanner = 3,
    firmwareFailed = 4,
    calibrationFailed = 5,
    scanFailed = 6,
    outputFailed = 7,
    cancelled = 130,  // as a shell reports a program ended by Ctrl-C; 128 + N for signal N
};

struct ExitStatusInfo {
    ExitStatus status;
    std::string_view meaning;
};

// Every status with a one-line meaning, in the order --help lists them.
std::span<const ExitStatusInfo> exitStatusTable();

// The text block --help shows after the options.
std::string exitStatusHelp();

constexpr int exitCode(ExitStatus status) { return static_cast<int>(status); }

}  // namespace kr4v::tool
