#pragma once
// The command line of kr4v-scan, parsed by CLI11.

#include <iosfwd>
#include <optional>
#include <string>

#include "image_format.h"
#include "scan_area.h"

namespace kr4v::tool {

enum class ColourMode { lineArt, gray, color };
enum class DeviceChoice { automatic, virtualScanner, scanner };

struct ScanOptions {
    ColourMode mode = ColourMode::color;
    int depth = 8;
    bool depthGiven = false;
    unsigned resolution = 300;
    AreaMm area;
    bool transparency = false;
    int threshold = 128;
    std::optional<double> gamma;
    std::string gammaTableFile;
    std::optional<ImageFormat> format;
    std::string output;  // empty or "-": standard output
    bool list = false;
    DeviceChoice device = DeviceChoice::automatic;
    bool virtualGiven = false;
    std::string virtualOptions;
    std::string document;
    std::string systemFolder;
    bool quiet = false;

    bool toStandardOutput() const { return output.empty() || output == "-"; }
};

// Parses the command line into `options`. Returns an exit code when the
// program should end at once (help shown: 0; bad option: the bad-option
// status, with one line on `err`), nullopt to go on.
std::optional<int> parseScanOptions(int argc, const char* const* argv, ScanOptions& options,
                                    std::ostream& out, std::ostream& err);

}  // namespace kr4v::tool
