/*
 * Keeps a one-line meaning for each exit status, in the order --help shows them. It formats them
 * into the help block, one right-aligned code per line, followed by the note on partly written
 * files.
 */
#include "exit_status.h"

#include <array>
#include <cstdio>
#include <string>

namespace kr4v::tool {

namespace {

constexpr std::array<ExitStatusInfo, 9> kExitStatuses{{
    {ExitStatus::ok, "the image was written"},
    {ExitStatus::internalError, "unexpected internal error"},
    {ExitStatus::badOption, "bad option (unknown option, area larger than the glass, unsupported depth, ...)"},
    {ExitStatus::noScanner, "no scanner found"},
    {ExitStatus::firmwareFailed, "firmware image missing or refused by the scanner"},
    {ExitStatus::calibrationFailed, "calibration failed; the scan could not start"},
    {ExitStatus::scanFailed, "the scan failed part-way"},
    {ExitStatus::outputFailed, "the output file could not be written"},
    {ExitStatus::cancelled, "cancelled: Ctrl-C (or 128 + N for signal N: 129 terminal closed, 131 SIGQUIT, 141 broken pipe, 143 SIGTERM)"},
}};

}  // namespace

// A view of the static table, valid for the program's life.
std::span<const ExitStatusInfo> exitStatusTable() { return kExitStatuses; }

std::string exitStatusHelp() {
    std::string text = "Exit status:\n";
    for (const ExitStatusInfo& info : kExitStatuses) {
        char line[160];
        // %.*s with the view's size is used because a string_view need not end in a null; %3d
        // keeps 0 and 130 in one column.
        std::snprintf(line, sizeof line, "  %3d  %.*s\n", exitCode(info.status),
                      static_cast<int>(info.meaning.size()), info.meaning.data());
        text += line;
    }
    text += "No image file is left behind unless the status is 0 (a device, FIFO or standard output\n"
            "may have received part of one).\n";
    return text;
}

}  // namespace kr4v::tool
