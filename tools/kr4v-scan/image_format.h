#pragma once
// The image file formats kr4v-scan writes and how one is chosen.

#include <optional>
#include <string_view>

namespace kr4v::tool {

enum class ImageFormat { png, tiff, pnm, jpeg, pdf };

// "png", "tiff" (or "tif"), "pnm", "jpeg" (or "jpg"), "pdf"; nullopt for
// anything else.
std::optional<ImageFormat> imageFormatFromName(std::string_view name);
// From a file name's extension (.png, .tif, .tiff, .pnm, .pbm, .pgm, .ppm,
// .jpg, .jpeg, .pdf, any letter case); nullopt when the extension names none of them.
std::optional<ImageFormat> imageFormatFromPath(std::string_view path);
std::string_view imageFormatName(ImageFormat format);

}  // namespace kr4v::tool
