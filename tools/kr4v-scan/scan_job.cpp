#include "scan_job.h"

#include <kr4vspi/kr4vspi.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "firmware_folder.h"
#include "gamma_table.h"
#include "image_writer.h"
#include "interrupt_guard.h"
#include "output_file.h"
#include "progress_bar.h"
#include "scan_request.h"
#include "scan_run.h"
#include "scanner_connection.h"
#include "tool_messages.h"

namespace kr4v::tool {

namespace {

// Everything decided from the options alone, before any device is touched.
struct ScanPlan {
    Window300 window;
    ImageFormat format = ImageFormat::pnm;
    std::vector<uint16_t> gammaTable;  // empty: the driver's default
};

bool isBuiltInDocument(const std::string& document) {
    return document == "chart" || document == "none" || document.rfind("grey:", 0) == 0;
}

bool chooseFormat(const ScanOptions& options, ImageFormat& format, std::string& error) {
    if (options.toStandardOutput()) {
        format = options.format.value_or(ImageFormat::pnm);
        if (format == ImageFormat::tiff) {
            error = "TIFF cannot be written to standard output; name a file with -o";
            return false;
        }
        if (isatty(STDOUT_FILENO) == 1) {
            error = "refusing to write an image to a terminal; name a file with -o";
            return false;
        }
        return true;
    }
    if (options.format) {
        format = *options.format;
        return true;
    }
    const auto fromPath = imageFormatFromPath(options.output);
    if (!fromPath) {
        error = "cannot tell the image format from \"" + options.output + "\"; use --format png|tiff|pnm";
        return false;
    }
    format = *fromPath;
    return true;
}

bool chooseGamma(const ScanOptions& options, std::vector<uint16_t>& table, std::string& error) {
    const int bits = gammaSampleBits(options.mode, options.depth);
    if (options.gamma) table = buildGammaTable(*options.gamma, bits);
    if (!options.gammaTableFile.empty()) return loadGammaTable(options.gammaTableFile, bits, table, error);
    return true;
}

bool planScan(const ScanOptions& options, ScanPlan& plan, std::string& error) {
    if (!checkScanOptions(options, error) || !windowFromArea(options.area, plan.window, error) ||
        !chooseFormat(options, plan.format, error) || !chooseGamma(options, plan.gammaTable, error)) {
        return false;
    }
    if (!options.document.empty() && !isBuiltInDocument(options.document) &&
        access(options.document.c_str(), R_OK) != 0) {
        error = "cannot read the document " + options.document;
        return false;
    }
    return true;
}

std::optional<OutputFile> openOutput(const ScanOptions& options, std::string& error) {
    if (options.toStandardOutput()) return OutputFile::standardOutput();
    return OutputFile::create(options.output, error);
}

ExitStatus setParameters(const ScanOptions& options, const ScanPlan& plan, ParameterReport& report) {
    ScanParameters parameters = makeScanParameters(
        options, plan.window, plan.gammaTable.empty() ? nullptr : plan.gammaTable.data());
    const int32_t result = SetParameters(&parameters);
    if (parameters.status == statusNoScanner) {
        reportError("the scanner has gone (it lost its firmware and was not found again)");
        return ExitStatus::noScanner;
    }
    if (result != 1) {
        reportError("the scanner did not accept the scan (firmware check failed)");
        return ExitStatus::firmwareFailed;
    }
    GetParameters(&report);
    return ExitStatus::ok;
}

std::string describeScan(const ImageSpec& imageSpec) {
    char text[160];
    std::snprintf(text, sizeof text, "scanning %u x %u pixels at %.0f x %.0f dpi", imageSpec.width,
                  imageSpec.height, imageSpec.xDpi, imageSpec.yDpi);
    return text;
}

ExitStatus reportOutcome(ScanOutcome outcome, const ScanRun& run, const ImageSpec& imageSpec,
                         const ImageWriter& writer) {
    switch (outcome) {
        case ScanOutcome::done: return ExitStatus::ok;
        case ScanOutcome::startFailed:
            reportError("calibration failed: the scanner could not be calibrated or started");
            return ExitStatus::calibrationFailed;
        case ScanOutcome::scanFailed:
            reportError("the scan failed after " + std::to_string(run.rowsDelivered()) + " of " +
                        std::to_string(imageSpec.height) + " rows");
            return ExitStatus::scanFailed;
        case ScanOutcome::cancelled:
            reportError("scan cancelled; no image written");
            return ExitStatus::cancelled;
        case ScanOutcome::writeFailed:
            reportError(writer.error());
            return ExitStatus::outputFailed;
    }
    return ExitStatus::internalError;
}

// From parameters to a committed file, on an open connection.
ExitStatus scanInto(const ScanOptions& options, const ScanPlan& plan, OutputFile& output) {
    ParameterReport report{};
    if (const ExitStatus status = setParameters(options, plan, report); status != ExitStatus::ok) return status;
    const ImageSpec imageSpec = imageSpecFor(options.mode, options.depth, report);
    if (imageSpec.width == 0 || imageSpec.height == 0) {
        reportError("the scan area is smaller than one pixel at this resolution");
        return ExitStatus::badOption;
    }
    reportNote(options.quiet, describeScan(imageSpec));
    const auto writer = makeImageWriter(plan.format, output.stream());
    if (!writer->begin(imageSpec)) {
        reportError(writer->error());
        return ExitStatus::outputFailed;
    }
    ProgressBar progress(stderr, ProgressBar::shouldDraw(stderr, options.quiet), imageSpec.height);
    ScanRun run(report, *writer, progress);
    const ScanOutcome outcome = run.run();
    progress.finish();
    if (const ExitStatus status = reportOutcome(outcome, run, imageSpec, *writer); status != ExitStatus::ok) {
        return status;
    }
    if (InterruptGuard::requested()) return reportOutcome(ScanOutcome::cancelled, run, imageSpec, *writer);
    std::string error;
    if (!writer->finish() || !output.commit(error)) {
        reportError(error.empty() ? writer->error() : error);
        return ExitStatus::outputFailed;
    }
    return ExitStatus::ok;
}

// "the virtual scanner, firmware 120, driver 1.2"
std::string describeScanner(const ScannerConnection& connection) {
    std::string text = connection.isVirtual() ? "the virtual scanner" : "the scanner";
    const std::string id = connection.session.identification();
    if (!id.empty()) text += ", firmware " + id;
    return text + ", driver " + DriverSession::driverVersion();
}

ExitStatus listScanners(const ScanOptions& options) {
    applySystemFolder(chooseSystemFolder(options.systemFolder));
    DriverSession session;
    if (session.open()) {
        const std::string id = session.identification();
        std::printf("scanner   kr4v flatbed scanner%s\n", id.empty() ? "" : (", firmware " + id).c_str());
    }
    std::printf("virtual   built-in virtual scanner (--device virtual)\n");
    std::printf("driver    kr4vspi %s\n", DriverSession::driverVersion().c_str());
    return ExitStatus::ok;
}

}  // namespace

ExitStatus runScanTool(const ScanOptions& options) {
    routeDriverMessages();
    if (options.list) return listScanners(options);
    ScanPlan plan;
    std::string error;
    if (!planScan(options, plan, error)) {
        reportError(error);
        return ExitStatus::badOption;
    }
    std::optional<OutputFile> output = openOutput(options, error);
    if (!output) {
        reportError(error);
        return ExitStatus::outputFailed;
    }
    InterruptGuard interrupts;
    InterruptGuard::setDiscardPath(output->temporaryPath().c_str());
    const std::string systemFolder = chooseSystemFolder(options.systemFolder);
    applySystemFolder(systemFolder);
    ScannerConnection connection;
    if (const ExitStatus status = connectScanner(options, systemFolder, connection); status != ExitStatus::ok) {
        return status;
    }
    reportNote(options.quiet, describeScanner(connection));
    return scanInto(options, plan, *output);
}

}  // namespace kr4v::tool
