/*
 * Parses the command line with CLI11 into ScanOptions. Word-valued options go through wordsOf,
 * which accepts any letter case and several spellings and hands CLI11 the enum's number. Numeric
 * options get checks whose failures read as a sentence. Options whose presence matters are parsed
 * into a Staging struct and copied into optional fields only when CLI11 counted them, and the
 * *Given flags are derived the same way after parsing.
 */
#include "scan_options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <map>
#include <ostream>

#include "exit_status.h"

namespace kr4v::tool {

namespace {

std::string lowerCase(std::string text) {
    // The cast to unsigned char keeps tolower defined for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A transform that takes any letter case and the spellings in `names`,
// turning the word into the enum's number for CLI11 to store. Its failure
// message lists what the option takes.
template <typename Enum>
CLI::Validator wordsOf(const std::map<std::string, Enum>& names, std::string takes) {
    return CLI::Validator(
        [names, takes](std::string& value) -> std::string {
            // Lookup is on the lower-cased word, so "Colour" finds ColourMode::color, and value is
            // replaced by that enum's integer so CLI11 can store it in an enum field; an unknown
            // word fails and leaves value unchanged.
            const auto it = names.find(lowerCase(value));
            if (it == names.end()) return "takes " + takes + ", not \"" + value + "\"";
            value = std::to_string(static_cast<int>(it->second));
            return {};
        },
        "");
}

// A number check whose failure reads as a sentence after the option's name.
CLI::Validator atLeast(double minimum, bool inclusive, std::string unit) {
    return CLI::Validator(
        [minimum, inclusive, unit](std::string& value) -> std::string {
            double number = 0;
            if (!CLI::detail::lexical_cast(value, number)) return "takes a number, not \"" + value + "\"";
            // inclusive chooses >= or >: atLeast(0, false, "mm") refuses -x 0 with "must be more
            // than 0 mm".
            if (inclusive ? number >= minimum : number > minimum) return {};
            char text[80];
            std::snprintf(text, sizeof text, "must be %s %g%s%s", inclusive ? "at least" : "more than", minimum,
                          unit.empty() ? "" : " ", unit.c_str());
            return text;
        },
        "");
}

CLI::Validator within(double low, double high, std::string unit) {
    return CLI::Validator(
        [low, high, unit](std::string& value) -> std::string {
            double number = 0;
            if (!CLI::detail::lexical_cast(value, number)) return "takes a number, not \"" + value + "\"";
            // Both ends are allowed: --resolution 1200 passes, while 1201 gives "must be 1 to 1200
            // dpi".
            if (number >= low && number <= high) return {};
            char text[80];
            std::snprintf(text, sizeof text, "must be %g to %g%s%s", low, high, unit.empty() ? "" : " ",
                          unit.c_str());
            return text;
        },
        "");
}

const std::map<std::string, ColourMode> kModes{
    {"lineart", ColourMode::lineArt}, {"line-art", ColourMode::lineArt}, {"binary", ColourMode::lineArt},
    {"gray", ColourMode::gray},       {"grey", ColourMode::gray},         {"color", ColourMode::color},
    {"colour", ColourMode::color}};
// scanimage users name the device they saw in the list, perhaps with the
// back end's prefix.
const std::map<std::string, DeviceChoice> kDevices{
    {"auto", DeviceChoice::automatic},         {"virtual", DeviceChoice::virtualScanner},
    {"kr4v:virtual", DeviceChoice::virtualScanner}, {"scanner", DeviceChoice::scanner},
    {"kr4v:scanner", DeviceChoice::scanner}};
// Plain numbers, 0 for flatbed and 1 for transparency; parseScanOptions compares the result with
// 1.
const std::map<std::string, int> kSources{{"flatbed", 0}, {"transparency", 1}, {"tpu", 1}, {"film", 1}};
const std::map<std::string, ImageFormat> kFormats{
    {"png", ImageFormat::png},   {"tiff", ImageFormat::tiff}, {"tif", ImageFormat::tiff},
    {"pnm", ImageFormat::pnm},   {"jpeg", ImageFormat::jpeg}, {"jpg", ImageFormat::jpeg},
    {"pdf", ImageFormat::pdf}};
const std::map<std::string, image::GreySource> kGreySources{{"luminance", image::GreySource::luminance},
                                                            {"red", image::GreySource::red},
                                                            {"green", image::GreySource::green},
                                                            {"blue", image::GreySource::blue}};

// The options holding a value that only counts when given are parsed into
// these first.
struct Staging {
    // Staging defaults never reach ScanOptions on their own: parseScanOptions copies each field
    // only when its option was counted.
    double gamma = 0;
    int threshold = 128;
    int source = 0;
    ImageFormat format = ImageFormat::pnm;
    image::GreySource greySource = image::GreySource::luminance;
};

void addImageOptions(CLI::App& app, ScanOptions& options, Staging& staging) {
    app.add_option("--mode", options.mode, "Image type: Lineart, Gray (grey) or Color (colour), any case")
        ->transform(wordsOf(kModes, "Lineart, Gray or Color"))
        ->option_text("MODE=Color");
    app.add_option("--depth", options.depth, "Bits per sample of gray and color: 8 or 16")
        ->check(CLI::Validator(
            [](std::string& value) -> std::string {
                // A plain string comparison, so only the exact texts 8 and 16 pass; 08 or 16.0 are
                // refused.
                return value == "8" || value == "16" ? std::string() : "must be 8 or 16, not " + value;
            },
            ""))
        ->default_str("8");
    app.add_option("--resolution", options.resolution,
                   std::string("Resolution in dpi; the scanner offers ") + kOfferedResolutions +
                       " (others are rounded down to one of them)")
        ->check(within(1, 1200, "dpi"))
        ->default_str("300");
    app.add_flag("--native", options.nativeAspect,
                 "At 1200 dpi keep the scanner's 600 x 1200 dpi pixels (default: square 1200 x 1200)");
    // default_str only sets the text that help shows; the defaults themselves are AreaMm's.
    app.add_option("-l", options.area.left, "Left edge of the scan area, mm")->check(atLeast(0, true, "mm"))->default_str("0");
    app.add_option("-t", options.area.top, "Top edge of the scan area, mm")->check(atLeast(0, true, "mm"))->default_str("0");
    app.add_option("-x", options.area.width, "Width of the scan area, mm")->check(atLeast(0, false, "mm"))->default_str("216");
    app.add_option("-y", options.area.height, "Height of the scan area, mm")->check(atLeast(0, false, "mm"))->default_str("297");
    app.add_option("--source", staging.source,
                   "Light source: flatbed, or transparency (the adapter's film frame unless an area is given)")
        ->transform(wordsOf(kSources, "flatbed or transparency"))
        ->option_text("SOURCE=flatbed");
    // Staged so options.threshold stays unset unless --threshold is given.
    app.add_option("--threshold", staging.threshold,
                   "Line art: pixels whose linear level (as --mode gray --gamma 1 shows it) is above this "
                   "(0-255) are white")
        ->check(within(0, 255, ""))
        ->default_str("128");
    auto* gamma = app.add_option("--gamma", staging.gamma, "Gamma of gray and color (1 = linear; default: the driver's)")
                      ->check(within(0.1, 10.0, ""));
    auto* table = app.add_option("--gamma-table", options.gammaTableFile,
                                 "Gamma table file: whitespace-separated values, one table for all colours "
                                 "or red, green, blue (4096 entries 0-255 at depth 8, 65536 entries 0-65535 at depth 16)")
                      ->check(CLI::ExistingFile);
    // CLI11 rejects a command line that gives both --gamma and --gamma-table.
    gamma->excludes(table);
    // Two names for one option; the count taken after parsing under --gray-from covers either
    // spelling.
    app.add_option("--gray-from,--grey-from", staging.greySource,
                   "Gray mode: make the grey from a colour scan, as luminance or one channel "
                   "(red, green, blue: drops ink of that colour)")
        ->transform(wordsOf(kGreySources, "luminance, red, green or blue"))
        ->option_text("SOURCE");
}

void addOutputOptions(CLI::App& app, ScanOptions& options, Staging& staging) {
    app.add_option("--format", staging.format,
                   "File format: png, tiff, pnm, jpeg or pdf (default: from the file name)")
        ->transform(wordsOf(kFormats, "png, tiff, pnm, jpeg or pdf"))
        ->option_text("FORMAT");
    app.add_option("-o,--output,--output-file", options.output,
                   "Image file to write; - or none: standard output (pnm unless --format says otherwise)");
    app.add_option("--jpeg-quality", options.jpegQuality, "JPEG quality of JPEG files and PDF pages, 1-100")
        ->check(within(1, 100, ""))
        ->default_str("85");
    // expected(0, 1) lets --batch stand bare; it still counts, switching batch mode on with an
    // empty pattern that planScan replaces by the format's default.
    app.add_option("--batch", options.batch.pattern,
                   "Scan several pages into files named by PATTERN (%d: page number, default out%d.pnm); "
                   "a PDF pattern without %d gathers all pages into one file")
        ->expected(0, 1)
        ->option_text("[=PATTERN]");
    // Must be at least 1, so a count given on the command line is never 0.
    app.add_option("--batch-count", options.batch.count, "Pages in a batch (default: 1, or until Ctrl-D with --batch-prompt)")
        ->check(atLeast(1, true, ""));
    // 0 is allowed as the first page number.
    app.add_option("--batch-start", options.batch.start, "Number of the batch's first page (default 1)")
        ->check(atLeast(0, true, ""));
    app.add_flag("--batch-prompt", options.batch.prompt, "Ask for each page and wait for Return (Ctrl-D ends the batch)");
    app.add_flag("-p,--progress", options.progress, "Show the progress bar even when stderr is not a terminal");
    // -q does not override -p: shouldDraw draws whenever progress is forced.
    app.add_flag("-q,--quiet", options.quiet, "No progress bar or notes on standard error");
}

void addDeviceOptions(CLI::App& app, ScanOptions& options) {
    app.add_flag("-L,--list-devices,--list", options.list, "List the scanners present and exit");
    app.add_flag("-V,--version", options.version, "Show the versions of kr4v-scan and the driver and exit");
    app.add_option("-d,--device-name,--device", options.device,
                   "auto (a scanner if one is present, else the virtual scanner), scanner or virtual")
        ->transform(wordsOf(kDevices, "auto, scanner or virtual"))
        ->option_text("DEVICE=auto");
    // --virtual may stand bare, with no options; its presence alone sets virtualGiven.
    app.add_option("--virtual", options.virtualOptions,
                   "Scan from the built-in virtual scanner, with its comma-separated key=value options")
        ->expected(0, 1)
        ->option_text("[=OPTIONS]");
    app.add_option("--document", options.document, "Document on the virtual scanner's glass: chart or FILE.png");
    // CLI11 refuses a path that is not an existing directory.
    app.add_option("--system-folder", options.systemFolder,
                   "Folder holding system32/drivers/du4raz.aro, the scanner's firmware image")
        ->check(CLI::ExistingDirectory);
}

// CLI11 writes a failed check as "NAME: message"; ours read as one sentence.
std::string plainMessage(const CLI::ParseError& error) {
    std::string text = error.what();
    if (dynamic_cast<const CLI::ValidationError*>(&error) != nullptr) {
        // Only the first ": " of a validation error is replaced, e.g. "--depth: must be 8 or 16,
        // not 12" becomes "--depth must be 8 or 16, not 12"; other parse errors keep CLI11's text.
        const size_t colon = text.find(": ");
        if (colon != std::string::npos) text.replace(colon, 2, " ");
    }
    return text;
}

}  // namespace

// Returns an exit code when the program should stop now, after help (ok) or a parse error
// (badOption, with the message on err), and nullopt when options holds a run to do.
std::optional<int> parseScanOptions(int argc, const char* const* argv, ScanOptions& options,
                                    std::ostream& out, std::ostream& err) {
    CLI::App app{"Scan a page on the kr4v flatbed scanner into an image file.", "kr4v-scan"};
    app.get_formatter()->column_width(30);
    // The help ends with the table of exit statuses from exitStatusHelp.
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
        err << "kr4v-scan: " << plainMessage(error) << " (see --help)\n";
        return exitCode(ExitStatus::badOption);
    }
    options.depthGiven = app.count("--depth") > 0;
    options.virtualGiven = app.count("--virtual") > 0;
    // outputGiven lets chooseFormat tell -o with an empty name from no -o at all.
    options.outputGiven = app.count("--output") > 0;
    // Any one of -l, -t, -x or -y counts, so a transparency scan with only -x set uses the area
    // from the options, not the film frame.
    options.areaGiven = app.count("-l") + app.count("-t") + app.count("-x") + app.count("-y") > 0;
    options.transparency = staging.source == 1;
    // Any batch option switches batch mode on, so --batch-prompt alone scans until Ctrl-D.
    options.batch.enabled = app.count("--batch") > 0 || app.count("--batch-count") > 0 ||
                            app.count("--batch-start") > 0 || options.batch.prompt;
    // Optional fields stay empty unless their option was given, so later code can tell a chosen
    // value from a default.
    if (app.count("--gamma") > 0) options.gamma = staging.gamma;
    if (app.count("--threshold") > 0) options.threshold = staging.threshold;
    if (app.count("--format") > 0) options.format = staging.format;
    if (app.count("--gray-from") > 0) options.greyFrom = staging.greySource;
    return std::nullopt;
}

}  // namespace kr4v::tool
