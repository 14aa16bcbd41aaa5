// kr4v-scan: put a page on the glass, get an image file.

#include <exception>
#include <iostream>

#include "interrupt_guard.h"
#include "scan_job.h"
#include "scan_options.h"

namespace {
constexpr int kSignalExitBase = 128;
}  // namespace

int main(int argc, char** argv) {
    using namespace kr4v::tool;
    try {
        ScanOptions options;
        if (auto done = parseScanOptions(argc, argv, options, std::cout, std::cerr)) return *done;
        const ExitStatus status = runScanTool(options);
        // Ended by a signal: 128 + its number, as a shell reports it.
        if (status == ExitStatus::cancelled && InterruptGuard::signalNumber() != 0) {
            return kSignalExitBase + InterruptGuard::signalNumber();
        }
        return exitCode(status);
    } catch (const std::exception& error) {
        // Unwinding has stopped the scan, closed the scanner and removed the
        // temporary file on the way here.
        std::cerr << "kr4v-scan: internal error: " << error.what() << '\n';
        return exitCode(ExitStatus::internalError);
    }
}
