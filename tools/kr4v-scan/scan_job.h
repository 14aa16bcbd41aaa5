#pragma once
// The whole of one kr4v-scan run: check the options, open the output, reach
// a scanner (or the virtual one), scan and commit the image.

#include "exit_status.h"
#include "scan_options.h"

namespace kr4v::tool {

// Runs the tool for parsed options. Errors are one line on standard error;
// the status tells which kind (see exit_status.h).
ExitStatus runScanTool(const ScanOptions& options);

}  // namespace kr4v::tool
