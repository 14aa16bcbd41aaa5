// kr4v-scan: put a page on the glass, get an image file.

#include <iostream>

#include "scan_job.h"
#include "scan_options.h"

int main(int argc, char** argv) {
    kr4v::tool::ScanOptions options;
    if (auto done = kr4v::tool::parseScanOptions(argc, argv, options, std::cout, std::cerr)) return *done;
    return kr4v::tool::exitCode(kr4v::tool::runScanTool(options));
}
