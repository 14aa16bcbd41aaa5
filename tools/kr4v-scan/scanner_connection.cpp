#include "scanner_connection.h"

#include <unistd.h>

#include "firmware_folder.h"
#include "tool_messages.h"

namespace kr4v::tool {

namespace {

bool wantsVirtual(const ScanOptions& options) {
    return options.device == DeviceChoice::virtualScanner || options.virtualGiven ||
           !options.document.empty();
}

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

ExitStatus connectScanner(const ScanOptions& options, const std::string& systemFolder,
                          ScannerConnection& connection) {
    if (!wantsVirtual(options)) {
        if (connection.session.open()) return ExitStatus::ok;
        if (options.device == DeviceChoice::scanner) {
            reportError("no scanner found");
            return ExitStatus::noScanner;
        }
        reportNote(options.quiet, "no scanner found; scanning from the virtual scanner");
    }
    const std::string virtualOptions = virtualScannerOptions(options.virtualOptions, options.document);
    connection.virtualScanner = VirtualAttachment::attach(virtualOptions);
    if (!connection.virtualScanner) {
        reportError("the virtual scanner does not accept the options \"" + virtualOptions + "\"");
        return ExitStatus::badOption;
    }
    if (!connection.session.open()) return firmwareFailure(systemFolder);
    return ExitStatus::ok;
}

}  // namespace kr4v::tool
