#pragma once
// The command line of kr4v-scan, parsed by CLI11. It takes scanimage's
// spellings with their meaning (-p, -L, -d, --output-file, -V, --batch...,
// --mode Lineart|Gray|Color) beside the tool's own.

#include <iosfwd>
#include <optional>
#include <string>

#include "grey_from_colour.h"
#include "image_format.h"
#include "scan_area.h"

namespace kr4v::tool {

enum class ColourMode { lineArt, gray, color };
enum class DeviceChoice { automatic, virtualScanner, scanner };

struct BatchOptions {
    bool enabled = false;
    std::string pattern;  // empty: out%d with the format's extension
    int count = 0;        // 0: one page, or until the prompt is ended
    int start = 1;
    bool prompt = false;
};

struct ScanOptions {
    ColourMode mode = ColourMode::color;
    int depth = 8;
    bool depthGiven = false;
    unsigned resolution = 300;
    bool nativeAspect = false;  // 1200 dpi as the scanner's 600 x 1200
    AreaMm area;
    bool areaGiven = false;
    bool transparency = false;
    std::optional<int> threshold;
    std::optional<double> gamma;
    std::string gammaTableFile;
    std::optional<image::GreySource> greyFrom;
    std::optional<ImageFormat> format;
    int jpegQuality = 85;
    std::string output;
    bool outputGiven = false;
    BatchOptions batch;
    bool list = false;
    bool version = false;
    DeviceChoice device = DeviceChoice::automatic;
    bool virtualGiven = false;
    std::string virtualOptions;
    std::string document;
    std::string systemFolder;
    bool quiet = false;
    bool progress = false;

    bool toStandardOutput() const { return !batch.enabled && (!outputGiven || output == "-"); }
    int thresholdOrDefault() const { return threshold.value_or(128); }
};

// The resolutions the scanner offers, as --help and --list say them.
inline constexpr const char* kOfferedResolutions = "50, 75, 150, 300, 600 and 1200 dpi";

// Parses the command line into `options`. Returns an exit code when the
// program should end at once (help shown: 0; bad option: the bad-option
// status, with one line on `err`), nullopt to go on.
std::optional<int> parseScanOptions(int argc, const char* const* argv, ScanOptions& options,
                                    std::ostream& out, std::ostream& err);

}  // namespace kr4v::tool
