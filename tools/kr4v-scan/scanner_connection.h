#pragma once
// Reaching a scanner for a scan or a listing: a real one when present, else
// (or when asked) the built-in virtual scanner.

#include <optional>

#include "driver_session.h"
#include "exit_status.h"
#include "scan_options.h"
#include "virtual_attachment.h"

namespace kr4v::tool {

// The virtual scanner is declared first so that it is unplugged only after
// the driver has closed its connection.
struct ScannerConnection {
    std::optional<VirtualAttachment> virtualScanner;
    DriverSession session;
    bool isVirtual() const { return virtualScanner.has_value(); }
};

// True when the driver finds a scanner attached (asked without _Open, whose
// ten tries 100 ms apart would hold a missing scanner up for a second).
bool scannerAttached();

// Opens `connection` as the options ask. On failure reports one line and
// returns the status (no scanner, firmware, bad virtual-scanner options).
// `systemFolder` is the firmware folder handed to the driver (empty: its
// default), named in the firmware message.
ExitStatus connectScanner(const ScanOptions& options, const std::string& systemFolder,
                          ScannerConnection& connection);

}  // namespace kr4v::tool
