// kr4v-scan: put a page on the glass, get an image file.

#include <exception>
#include <iostream>

#include "scan_job.h"
#include "scan_options.h"

int main(int argc, char** argv) {
    using namespace kr4v::tool;
    try {
        ScanOptions options;
        if (auto done = parseScanOptions(argc, argv, options, std::cout, std::cerr)) return *done;
        return exitCode(runScanTool(options));
    } catch (const std::exception& error) {
        // Unwinding has stopped the scan, closed the scanner and removed the
        // temporary file on the way here.
        std::cerr << "kr4v-scan: internal error: " << error.what() << '\n';
        return exitCode(ExitStatus::internalError);
    }
}
