/*
 * Maps format names and file extensions onto writer formats through one extension table, searched
 * linearly after lowering the key. It also gives each format's name back.
 */
#include "image_format.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>

namespace kr4v::tool {

namespace {

constexpr std::array<std::pair<std::string_view, ImageFormat>, 10> kExtensions{{
    {"png", ImageFormat::png},
    {"tif", ImageFormat::tiff},
    {"tiff", ImageFormat::tiff},
    {"pnm", ImageFormat::pnm},
    {"pbm", ImageFormat::pnm},
    {"pgm", ImageFormat::pnm},
    {"ppm", ImageFormat::pnm},
    {"jpg", ImageFormat::jpeg},
    {"jpeg", ImageFormat::jpeg},
    {"pdf", ImageFormat::pdf},
}};

std::string lowerCase(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

std::optional<ImageFormat> lookUp(std::string_view key) {
    const std::string lower = lowerCase(key);
    // The match is exact after lowering: "TIF" becomes "tif" and maps to tiff.
    for (const auto& [name, format] : kExtensions) {
        if (name == lower) return format;
    }
    return std::nullopt;
}

}  // namespace

std::optional<ImageFormat> imageFormatFromName(std::string_view name) {
    // These spellings are accepted as file extensions but refused as format names.
    if (name == "pbm" || name == "pgm" || name == "ppm") return std::nullopt;
    return lookUp(name);
}

std::optional<ImageFormat> imageFormatFromPath(std::string_view path) {
    const size_t slash = path.find_last_of('/');
    const std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const size_t dot = base.find_last_of('.');
    // A leading dot marks a name with no extension, so ".png" gives nullopt; in "a.b/scan" only
    // "scan" is searched, and it has no dot.
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    return lookUp(base.substr(dot + 1));
}

std::string_view imageFormatName(ImageFormat format) {
    switch (format) {
        case ImageFormat::png: return "png";
        case ImageFormat::tiff: return "tiff";
        case ImageFormat::pnm: return "pnm";
        case ImageFormat::jpeg: return "jpeg";
        case ImageFormat::pdf: return "pdf";
    }
    // Reached only for a value outside the enumerators.
    return "?";
}

}  // namespace kr4v::tool
