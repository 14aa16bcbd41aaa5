/*
 * Finds and opens a scanner for the tool. connectScanner tries a real scanner first unless the
 * options point to the virtual one, using scannerAttached as a quick check before opening the
 * session. Without one, and unless --device scanner was given, it attaches the virtual scanner
 * with the given options and opens the session on that. Each failure reports one line and maps to
 * its own exit status.
 */
#include "scanner_connection.h"

#include <kr4vspi/kr4vspi.h>
#include <unistd.h>

#include "firmware_folder.h"
#include "tool_messages.h"

namespace kr4v::tool {

namespace {

constexpr uint16_t kProbeWindowUnits = 300;
constexpr uint16_t kProbeResolution = 75;

// Any of --device virtual, --virtual or a --document selects the virtual scanner.
bool wantsVirtual(const ScanOptions& options) {
    return options.device == DeviceChoice::virtualScanner || options.virtualGiven ||
           !options.document.empty();
}

// An empty folder gives a generic message. Otherwise access() tells a missing or unreadable image
// from one the scanner refused.
ExitStatus firmwareFailure(const std::string& systemFolder) {
    if (systemFolder.empty()) {
        reportError("the scanner's firmware could not be loaded (image missing or refused)");
        return ExitStatus::firmwareFailed;
    }
    const std::string image = firmwareImagePath(systemFolder);
    if (access(image.c_str(), R_OK) != 0) {
        reportError("firmware image " + image + " not found");
    } else {
        reportError("the scanner did not take its firmware image " + image + " (refused or not answering)");
    }
    return ExitStatus::firmwareFailed;
}

}  // namespace

bool scannerAttached() {
    // SetParameters looks for scanners before anything else when no
    // connection is open, and answers statusNoScanner at once when there is
    // none. The probe's window is set again before any scan.
    ScanParameters probe{};
    probe.right = kProbeWindowUnits;
    probe.bottom = kProbeWindowUnits;
    probe.resolution = kProbeResolution;
    probe.scanMode = scanModeGray8;
    SetParameters(&probe);
    // Any status other than statusNoScanner counts as attached.
    return probe.status != statusNoScanner;
}

ExitStatus connectScanner(const ScanOptions& options, const std::string& systemFolder,
                          ScannerConnection& connection) {
    if (!wantsVirtual(options)) {
        // If a scanner is seen but the session fails to open, this also falls through to the
        // no-scanner handling.
        if (scannerAttached() && connection.session.open()) return ExitStatus::ok;
        if (options.device == DeviceChoice::scanner) {
            reportError("no scanner found");
            return ExitStatus::noScanner;
        }
        reportNote(options.quiet, "no scanner found; scanning from the virtual scanner");
    }
    const std::string virtualOptions = virtualScannerOptions(options.virtualOptions, options.document);
    connection.virtualScanner = VirtualAttachment::attach(virtualOptions);
    // An empty optional means the virtual scanner rejected the option string.
    if (!connection.virtualScanner) {
        reportError("the virtual scanner does not accept the options \"" + virtualOptions + "\"");
        return ExitStatus::badOption;
    }
    // Once the virtual scanner is attached, a failed open is blamed on its firmware.
    if (!connection.session.open()) return firmwareFailure(systemFolder);
    return ExitStatus::ok;
}

}  // namespace kr4v::tool
