/*
 * Drives one run of the tool. runScanTool handles --version and --list, then planScan checks every
 * option and derives a ScanPlan without touching a device; after that the output is opened, the
 * scanner connected, and one page or a batch scanned. Each page goes through setParameters,
 * rowShapeFor, an ImageWriter and a ScanRun with a ProgressBar, and its file is committed only
 * after a successful finish with no interrupt. Every failure is reported once on standard error
 * and becomes an ExitStatus that callers pass straight up.
 */
#include "scan_job.h"

#include <kr4vspi/kr4vspi.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "batch_names.h"
#include "firmware_folder.h"
#include "gamma_table.h"
#include "image_writer.h"
#include "interrupt_guard.h"
#include "output_file.h"
#include "pdf_document.h"
#include "progress_bar.h"
#include "scan_request.h"
#include "scan_run.h"
#include "scanner_connection.h"
#include "tool_messages.h"

#ifndef KR4V_TOOL_VERSION
#define KR4V_TOOL_VERSION "unknown"
#endif

namespace kr4v::tool {

namespace {

// Everything decided from the options alone, before any device is touched.
struct ScanPlan {
    Window300 window;
    ImageFormat format = ImageFormat::pnm;
    std::vector<uint16_t> gammaTable;  // empty: the driver's default
    // Set only for batches: the --batch value, or the format's default name when --batch was given
    // bare.
    std::string batchPattern;
};

// rfind from position 0 is a prefix test, so "grey:" followed by anything counts; every other name
// is a file path that planScan checks for reading.
bool isBuiltInDocument(const std::string& document) {
    return document == "chart" || document == "none" || document.rfind("grey:", 0) == 0;
}

// The file name that tells the format: -o, or the batch pattern.
std::string namedFile(const ScanOptions& options) {
    // A bare --batch gives an empty pattern here, so the format comes from --format or falls back
    // to PNM.
    if (options.batch.enabled) return options.batch.pattern;
    return options.toStandardOutput() ? std::string() : options.output;
}

// The last dot must come after the last slash and not right after it: "scan.png" has an extension,
// "out.d/scan" and "/tmp/.scan" do not.
bool hasExtension(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
}

bool chooseFormat(const ScanOptions& options, ImageFormat& format, std::string& error) {
    if (options.outputGiven && options.output.empty()) {
        error = "-o needs a file name (- for standard output)";
        return false;
    }
    const std::string name = namedFile(options);
    // An empty name has no extension either.
    const std::optional<ImageFormat> fromName = imageFormatFromPath(name);
    // When both speak they must agree: --format png with -o page.jpg is refused.
    if (options.format && fromName && *fromName != *options.format) {
        error = "--format " + std::string(imageFormatName(*options.format)) + " does not match the file name \"" +
                name + "\"";
        return false;
    }
    if (options.format) {
        format = *options.format;
    } else if (fromName) {
        format = *fromName;
    } else if (!hasExtension(name)) {
        // /dev/null, a FIFO, a name without a dot: scanimage's PNM.
        format = ImageFormat::pnm;
    } else {
        // A dot with an extension imageFormatFromPath does not know, such as out.bmp.
        error = "cannot tell the image format from \"" + name + "\"; use --format png|tiff|pnm|jpeg|pdf";
        return false;
    }
    // TIFF is refused on standard output, just as openOutput refuses it on any file that cannot
    // seek, and image data is never sent to a terminal.
    if (options.toStandardOutput()) {
        if (format == ImageFormat::tiff) {
            error = "TIFF cannot be written to standard output; name a file with -o";
            return false;
        }
        if (isatty(STDOUT_FILENO) == 1) {
            error = "refusing to write an image to a terminal; name a file with -o";
            return false;
        }
    }
    return true;
}

bool checkFormatFits(const ScanOptions& options, ImageFormat format, std::string& error) {
    const bool eightBitOnly = format == ImageFormat::jpeg || format == ImageFormat::pdf;
    // Line art passes at depth 16, since the check only concerns grey and colour samples.
    if (eightBitOnly && options.mode != ColourMode::lineArt && options.depth == 16) {
        error = std::string(format == ImageFormat::jpeg ? "JPEG" : "PDF") + " holds 8-bit samples; leave out --depth 16";
        return false;
    }
    if (format == ImageFormat::jpeg && options.mode == ColourMode::lineArt) {
        error = "JPEG has no line art; use png, tiff, pnm or pdf";
        return false;
    }
    return true;
}

bool chooseGamma(const ScanOptions& options, std::vector<uint16_t>& table, std::string& error) {
    // The table's sample width follows the mode actually scanned and the depth. --gamma builds a
    // table and --gamma-table loads one; with neither, the table stays empty and the driver keeps
    // its own curve.
    const int bits = gammaSampleBits(scannedMode(options), options.depth);
    if (options.gamma) table = buildGammaTable(*options.gamma, bits);
    if (!options.gammaTableFile.empty()) return loadGammaTable(options.gammaTableFile, bits, table, error);
    return true;
}

bool planScan(const ScanOptions& options, ScanPlan& plan, std::string& error) {
    AreaMm area = options.area;
    // A transparency scan without -l, -t, -x or -y uses the film frame instead of the whole glass.
    if (options.transparency && !options.areaGiven) area = kFilmFrame;
    // Checks run in this order and stop at the first failure, whose message stays in error; the
    // format must be chosen before checkFormatFits can test it.
    if (!checkScanOptions(options, error) || !windowFromArea(area, plan.window, error) ||
        !chooseFormat(options, plan.format, error) || !checkFormatFits(options, plan.format, error) ||
        !chooseGamma(options, plan.gammaTable, error)) {
        return false;
    }
    if (options.batch.enabled) {
        plan.batchPattern =
            options.batch.pattern.empty() ? defaultBatchPattern(plan.format) : options.batch.pattern;
    }
    // A document file must be readable now, before any device work starts.
    if (!options.document.empty() && !isBuiltInDocument(options.document) &&
        access(options.document.c_str(), R_OK) != 0) {
        error = "cannot read the document " + options.document;
        return false;
    }
    return true;
}

std::optional<OutputFile> openOutput(const std::string& path, ImageFormat format, std::string& error) {
    std::optional<OutputFile> output = OutputFile::open(path, error);
    // TIFF needs a seekable file, so a pipe or device named by -o fails here, before scanning.
    if (output && format == ImageFormat::tiff && !output->isSeekable()) {
        error = "cannot write " + output->name() + ": TIFF needs a file it can seek in; use png, pnm or jpeg";
        return std::nullopt;
    }
    return output;
}

ExitStatus setParameters(const ScanOptions& options, const ScanPlan& plan, ParameterReport& report) {
    ScanParameters parameters = makeScanParameters(
        options, plan.window, plan.gammaTable.empty() ? nullptr : plan.gammaTable.data());
    const int32_t result = SetParameters(&parameters);
    // The status field is checked before the result, so a vanished scanner is told apart from a
    // rejected scan.
    if (parameters.status == statusNoScanner) {
        reportError("the scanner has gone (it lost its firmware and was not found again)");
        return ExitStatus::noScanner;
    }
    if (result != 1) {
        reportError("the scanner did not accept the scan (firmware check failed)");
        return ExitStatus::firmwareFailed;
    }
    // The report holds what the scanner will actually scan; everything after this works from it.
    GetParameters(&report);
    return ExitStatus::ok;
}

std::string describeScan(const ImageSpec& file, const RowShape& shape) {
    char text[200];
    std::snprintf(text, sizeof text, "scanning %u x %u pixels at %.0f x %.0f dpi%s", file.width, file.height,
                  file.xDpi, file.yDpi,
                  shape.squarePixels ? " (600 x 1200 dpi, resampled to square pixels)" : "");
    return text;
}

// Said whenever the scanner scans at another resolution than asked.
void noteResolution(const ScanOptions& options, const ParameterReport& report) {
    // A request of 1200 or more met with a y resolution of 1200 counts as granted, whatever the x
    // resolution; otherwise a differing x resolution gets a note, e.g. 400 asked and 300 given.
    const bool asked1200 = options.resolution >= 1200 && report.yResolution == 1200;
    if (asked1200 || report.xResolution == options.resolution) return;
    reportNote(options.quiet, "the scanner has no " + std::to_string(options.resolution) + " dpi; scanning at " +
                                  std::to_string(report.xResolution) + " dpi (it offers " + kOfferedResolutions +
                                  ")");
}

ExitStatus reportOutcome(ScanOutcome outcome, const ScanRun& run, const ImageSpec& imageSpec,
                         const ImageWriter& writer, const std::string& outputName) {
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
            reportError("cannot write " + outputName + ": " + writer.error());
            return ExitStatus::outputFailed;
    }
    return ExitStatus::internalError;
}

// One page from parameters to its finished image in `output` (or a page of
// `sharedPdf`); the caller commits the file.
ExitStatus scanPage(const ScanOptions& options, const ScanPlan& plan, OutputFile& output, PdfDocument* sharedPdf) {
    ParameterReport report{};
    if (const ExitStatus status = setParameters(options, plan, report); status != ExitStatus::ok) return status;
    // The row shape comes from the report, not the options, so the file matches what the driver
    // delivers.
    const RowShape shape = rowShapeFor(options, plan.window, report);
    const ImageSpec file = fileSpecOf(shape);
    // A tiny area at a low resolution can round to no pixels even though windowFromArea accepted
    // it.
    if (file.width == 0 || file.height == 0) {
        reportError("the scan area is smaller than one pixel at this resolution");
        return ExitStatus::badOption;
    }
    noteResolution(options, report);
    reportNote(options.quiet, describeScan(file, shape));
    const auto writer = makeImageWriter(plan.format, output.stream(), {options.jpegQuality, sharedPdf});
    // begin runs before ScanRun, so a writer that cannot start fails before the scanner is
    // started.
    if (!writer->begin(file)) {
        reportError("cannot write " + output.name() + ": " + writer->error());
        return ExitStatus::outputFailed;
    }
    ProgressBar progress(stderr, ProgressBar::shouldDraw(stderr, options.quiet, options.progress), file.height);
    ScanRun run(report, shape, *writer, progress);
    const ScanOutcome outcome = run.run();
    // finish ends the bar's line before any error is reported, so the message starts on a fresh
    // line.
    progress.finish();
    if (const ExitStatus status = reportOutcome(outcome, run, file, *writer, output.name());
        status != ExitStatus::ok) {
        return status;
    }
    // Reached only after a done outcome; a failed scan never finishes the image.
    if (!writer->finish()) {
        reportError("cannot write " + output.name() + ": " + writer->error());
        return ExitStatus::outputFailed;
    }
    return ExitStatus::ok;
}

ExitStatus commitOutput(OutputFile& output) {
    std::string error;
    // An interrupt leaves the file uncommitted, even when the page itself finished.
    if (InterruptGuard::requested()) {
        reportError("scan cancelled; no image written");
        return ExitStatus::cancelled;
    }
    if (!output.commit(error)) {
        reportError(error);
        return ExitStatus::outputFailed;
    }
    return ExitStatus::ok;
}

ExitStatus scanSinglePage(const ScanOptions& options, const ScanPlan& plan, OutputFile& output) {
    const ExitStatus status = scanPage(options, plan, output, nullptr);
    return status == ExitStatus::ok ? commitOutput(output) : status;
}

// Waits for Return before a page; false when the user ends the batch
// (Ctrl-D, end of input) or a signal came.
bool promptForPage(int page) {
    std::fprintf(stderr, "Place page %d on the glass and press Return (Ctrl-D ends the batch): ", page);
    std::fflush(stderr);
    std::string line;
    // getline fails at end of input, e.g. Ctrl-D, and the newline then ends the prompt's line.
    const bool more = static_cast<bool>(std::getline(std::cin, line));
    if (!more) std::fputc('\n', stderr);
    return more && !InterruptGuard::requested();
}

ExitStatus scanBatch(const ScanOptions& options, const ScanPlan& plan) {
    const BatchOptions& batch = options.batch;
    // A PDF pattern without a page number collects every page into one PdfDocument and one output;
    // any other pattern writes a file per page.
    const bool onePdf = plan.format == ImageFormat::pdf && !patternNumbersPages(plan.batchPattern);
    std::string error;
    std::optional<OutputFile> pdfOutput =
        onePdf ? openOutput(plan.batchPattern, plan.format, error) : std::optional<OutputFile>();
    std::unique_ptr<PdfDocument> pdf;
    if (onePdf) {
        if (!pdfOutput) {
            reportError(error);
            return ExitStatus::outputFailed;
        }
        InterruptGuard::setDiscardPath(pdfOutput->temporaryPath().c_str());
        pdf = std::make_unique<PdfDocument>();
    }
    // --batch-count wins; otherwise --batch-prompt means no limit until Ctrl-D, and a plain batch
    // scans one page. E.g. --batch-start 5 --batch-count 3 scans pages 5, 6 and 7.
    const int pages = batch.count > 0 ? batch.count : (batch.prompt ? -1 : 1);
    for (int done = 0; pages < 0 || done < pages; ++done) {
        const int page = batch.start + done;
        if (batch.prompt && !promptForPage(page)) break;
        // A failed PDF page ends the batch at once, and the document is never saved or committed.
        if (onePdf) {
            if (const ExitStatus status = scanPage(options, plan, *pdfOutput, pdf.get()); status != ExitStatus::ok) {
                return status;
            }
            reportNote(options.quiet, "page " + std::to_string(page) + " scanned");
            continue;
        }
        const std::string name = batchFileName(plan.batchPattern, page);
        std::optional<OutputFile> output = openOutput(name, plan.format, error);
        if (!output) {
            reportError(error);
            return ExitStatus::outputFailed;
        }
        // Each page's temporary file replaces the previous one as the path to discard.
        InterruptGuard::setDiscardPath(output->temporaryPath().c_str());
        // A failed page ends the batch; pages already committed stay.
        if (const ExitStatus status = scanSinglePage(options, plan, *output); status != ExitStatus::ok) return status;
        reportNote(options.quiet, "page " + std::to_string(page) + " written to " + name);
    }
    if (!onePdf) return ExitStatus::ok;
    // Ending at the first prompt leaves the PDF empty, and nothing is written.
    if (pdf->pageCount() == 0) {
        reportError("no page scanned; no file written");
        return ExitStatus::cancelled;
    }
    // The whole document is saved only after the last page, then committed like a single file.
    if (!pdf->save(pdfOutput->stream())) {
        reportError("cannot write " + pdfOutput->name() + ": " + pdf->error());
        return ExitStatus::outputFailed;
    }
    return commitOutput(*pdfOutput);
}

// "the virtual scanner, firmware 120, driver 1.2"
std::string describeScanner(const ScannerConnection& connection) {
    std::string text = connection.isVirtual() ? "the virtual scanner" : "the scanner";
    const std::string id = connection.session.identification();
    // The firmware part is left out when the identification is empty.
    if (!id.empty()) text += ", firmware " + id;
    return text + ", driver " + DriverSession::driverVersion();
}

// scanimage's form, with the names -d takes.
ExitStatus listScanners(const ScanOptions& options) {
    applySystemFolder(chooseSystemFolder(options.systemFolder));
    bool found = false;
    // -d virtual skips probing for the real scanner and -d scanner leaves the virtual one out;
    // auto probes for the scanner and also lists the virtual one.
    if (options.device != DeviceChoice::virtualScanner && scannerAttached()) {
        DriverSession session;
        if (session.open()) {
            const std::string id = session.identification();
            std::printf("device `scanner' is a kr4v flatbed scanner%s\n",
                        id.empty() ? "" : (", firmware " + id).c_str());
            found = true;
        }
    }
    if (options.device != DeviceChoice::scanner) {
        std::printf("device `virtual' is a kr4v built-in virtual scanner\n");
        found = true;
    }
    // Finding nothing is a note, not a failure: the exit status stays ok.
    if (!found) reportNote(options.quiet, "no scanner found");
    reportNote(options.quiet, std::string("resolutions offered: ") + kOfferedResolutions);
    return ExitStatus::ok;
}

ExitStatus showVersion() {
    std::printf("kr4v-scan %s; driver kr4vspi %s\n", KR4V_TOOL_VERSION, DriverSession::driverVersion().c_str());
    return ExitStatus::ok;
}

}  // namespace

ExitStatus runScanTool(const ScanOptions& options) {
    // Driver messages are routed before anything else, including --version, which asks the driver
    // for its version.
    routeDriverMessages();
    if (options.version) return showVersion();
    if (options.list) return listScanners(options);
    ScanPlan plan;
    std::string error;
    if (!planScan(options, plan, error)) {
        reportError(error);
        return ExitStatus::badOption;
    }
    // A single page's file is opened first, so a bad name is reported
    // before the scanner calibrates.
    std::optional<OutputFile> output = options.batch.enabled     ? std::optional<OutputFile>()
                                       : options.toStandardOutput() ? OutputFile::standardOutput()
                                                                    : openOutput(options.output, plan.format, error);
    // In batch mode each page opens its own output later, so having none here is expected.
    if (!options.batch.enabled && !output) {
        reportError(error);
        return ExitStatus::outputFailed;
    }
    // The guard is set before the scanner is reached and lasts until the run returns; a single
    // page registers its temporary file at once.
    InterruptGuard interrupts;
    if (output) InterruptGuard::setDiscardPath(output->temporaryPath().c_str());
    const std::string systemFolder = chooseSystemFolder(options.systemFolder);
    // The system folder is applied before connecting, as listScanners applies it before probing.
    applySystemFolder(systemFolder);
    ScannerConnection connection;
    if (const ExitStatus status = connectScanner(options, systemFolder, connection); status != ExitStatus::ok) {
        return status;
    }
    reportNote(options.quiet, describeScanner(connection));
    if (output) return scanSinglePage(options, plan, *output);
    return scanBatch(options, plan);
}

}  // namespace kr4v::tool
