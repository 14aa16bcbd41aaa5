#include "scan_options.h"

#include <CLI/CLI.hpp>

#include <map>
#include <ostream>

#include "exit_status.h"

namespace kr4v::tool {

namespace {

const std::map<std::string, ColourMode> kModes{
    {"lineart", ColourMode::lineArt}, {"gray", ColourMode::gray}, {"color", ColourMode::color}};
const std::map<std::string, DeviceChoice> kDevices{{"auto", DeviceChoice::automatic},
                                                   {"virtual", DeviceChoice::virtualScanner},
                                                   {"scanner", DeviceChoice::scanner}};
const std::map<std::string, bool> kSources{{"flatbed", false}, {"transparency", true}};
const std::map<std::string, ImageFormat> kFormats{
    {"png", ImageFormat::png}, {"tiff", ImageFormat::tiff}, {"tif", ImageFormat::tiff},
    {"pnm", ImageFormat::pnm}};

// The options holding a mapped value are parsed into these first.
struct Staging {
    double gamma = 0;
    ImageFormat format = ImageFormat::pnm;
};

void addImageOptions(CLI::App& app, ScanOptions& options, Staging& staging) {
    app.add_option("--mode", options.mode, "Image type: lineart, gray or color")
        ->transform(CLI::CheckedTransformer(kModes, CLI::ignore_case))
        ->option_text("MODE=color");
    app.add_option("--depth", options.depth, "Bits per sample of gray and color: 8 or 16")
        ->check(CLI::IsMember({8, 16}))
        ->default_str("8");
    app.add_option("--resolution", options.resolution,
                   "Resolution in dpi; the one used is reported (1200 scans 600 x 1200)")
        ->check(CLI::Range(1u, 1200u))
        ->default_str("300");
    app.add_option("-l", options.area.left, "Left edge of the scan area, mm")->check(CLI::NonNegativeNumber)->default_str("0");
    app.add_option("-t", options.area.top, "Top edge of the scan area, mm")->check(CLI::NonNegativeNumber)->default_str("0");
    app.add_option("-x", options.area.width, "Width of the scan area, mm")->check(CLI::PositiveNumber)->default_str("216");
    app.add_option("-y", options.area.height, "Height of the scan area, mm")->check(CLI::PositiveNumber)->default_str("297");
    app.add_option("--source", options.transparency, "Light source: flatbed or transparency")
        ->transform(CLI::CheckedTransformer(kSources, CLI::ignore_case))
        ->option_text("SOURCE=flatbed");
    app.add_option("--threshold", options.threshold, "Line art: pixels brighter than this (0-255) are white")
        ->check(CLI::Range(0, 255))
        ->default_str("128");
    auto* gamma = app.add_option("--gamma", staging.gamma, "Gamma of gray and color (1 = linear; default: the driver's)")
                      ->check(CLI::Range(0.1, 10.0));
    auto* table = app.add_option("--gamma-table", options.gammaTableFile,
                                 "Gamma table file: whitespace-separated values, one table for all colours "
                                 "or red, green, blue (4096 entries 0-255 at depth 8, 65536 entries 0-65535 at depth 16)")
                      ->check(CLI::ExistingFile);
    gamma->excludes(table);
}

void addOutputOptions(CLI::App& app, ScanOptions& options, Staging& staging) {
    app.add_option("--format", staging.format, "Image file format: png, tiff or pnm (default: from the file name)")
        ->transform(CLI::CheckedTransformer(kFormats, CLI::ignore_case))
        ->option_text("FORMAT");
    app.add_option("-o,--output", options.output, "Image file to write (default: pnm on standard output)");
    app.add_flag("-q,--quiet", options.quiet, "No progress bar or notes on standard error");
}

void addDeviceOptions(CLI::App& app, ScanOptions& options) {
    app.add_flag("--list", options.list, "List the scanners present and exit");
    app.add_option("--device", options.device,
                   "auto (a scanner if one is present, else the virtual scanner), scanner or virtual")
        ->transform(CLI::CheckedTransformer(kDevices, CLI::ignore_case))
        ->option_text("DEVICE=auto");
    app.add_option("--virtual", options.virtualOptions,
                   "Scan from the built-in virtual scanner, with its comma-separated key=value options")
        ->expected(0, 1)
        ->option_text("[=OPTIONS]");
    app.add_option("--document", options.document, "Document on the virtual scanner's glass: chart or FILE.png");
    app.add_option("--system-folder", options.systemFolder,
                   "Folder holding system32/drivers/du4raz.aro, the scanner's firmware image")
        ->check(CLI::ExistingDirectory);
}

}  // namespace

std::optional<int> parseScanOptions(int argc, const char* const* argv, ScanOptions& options,
                                    std::ostream& out, std::ostream& err) {
    CLI::App app{"Scan a page on the kr4v flatbed scanner into an image file.", "kr4v-scan"};
    app.get_formatter()->column_width(30);
    app.footer(exitStatusHelp());
    Staging staging;
    addImageOptions(app, options, staging);
    addOutputOptions(app, options, staging);
    addDeviceOptions(app, options);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return exitCode(ExitStatus::ok);
    } catch (const CLI::ParseError& error) {
        err << "kr4v-scan: " << error.what() << " (see --help)\n";
        return exitCode(ExitStatus::badOption);
    }
    options.depthGiven = app.count("--depth") > 0;
    options.virtualGiven = app.count("--virtual") > 0;
    if (app.count("--gamma") > 0) options.gamma = staging.gamma;
    if (app.count("--format") > 0) options.format = staging.format;
    return std::nullopt;
}

}  // namespace kr4v::tool
