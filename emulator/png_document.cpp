#include "emulator/png_document.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kr4v::virt {

namespace {

// Frees libpng's reading state on every way out.
struct ImageGuard {
    png_image& image;
    ~ImageGuard() { png_image_free(&image); }
};

// Largest image taken: the whole glass at 600 dpi with room to spare, so a
// hostile header cannot ask for gigabytes.
constexpr uint64_t kMaxPixels = 48'000'000ull;

}  // namespace

PngDocument::PngDocument(const std::string& path, double dpi) : dpi_(dpi) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    ImageGuard guard{image};
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        error_ = "cannot read PNG document " + path + ": " + image.message;
        return;
    }
    if (static_cast<uint64_t>(image.width) * image.height > kMaxPixels) {
        error_ = "PNG document too large: " + path;
        return;
    }
    // Samples are kept as stored: 16-bit files through the linear format
    // (no conversion), 8-bit ones through the plain one; grey stays grey.
    const bool wide = (image.format & PNG_FORMAT_FLAG_LINEAR) != 0;
    const bool colour = (image.format & PNG_FORMAT_FLAG_COLOR) != 0;
    image.format = (wide ? PNG_FORMAT_FLAG_LINEAR : 0u) | (colour ? PNG_FORMAT_FLAG_COLOR : 0u);
    const int channels = colour ? 3 : 1;
    const size_t count = static_cast<size_t>(image.width) * image.height * channels;
    png_color white{255, 255, 255};
    void* buffer = nullptr;
    if (wide) {
        wide_.resize(count);
        buffer = wide_.data();
    } else {
        narrow_.resize(count);
        buffer = narrow_.data();
    }
    if (!png_image_finish_read(&image, &white, buffer, 0, nullptr)) {
        error_ = "cannot decode PNG document " + path + ": " + image.message;
        wide_ = {};
        narrow_ = {};
        return;
    }
    width_ = image.width;
    height_ = image.height;
    channels_ = channels;
}

float PngDocument::sample(size_t index) const {
    return wide_.empty() ? narrow_[index] * (1.0f / 255.0f) : wide_[index] * (1.0f / 65535.0f);
}

void PngDocument::row(int colour, double y, float* out, int width, float background) const {
    const double scale = dpi_ / 600.0;
    const double rowPos = std::floor((y + 0.5) * scale);
    if (!(rowPos >= 0 && rowPos < height_)) {
        std::fill(out, out + width, background);
        return;
    }
    const size_t rowStart = static_cast<size_t>(rowPos) * width_ * channels_ + (channels_ == 3 ? colour : 0);
    for (int x = 0; x < width; ++x) {
        const auto column = static_cast<uint32_t>((x + 0.5) * scale);
        out[x] = column < width_ ? sample(rowStart + static_cast<size_t>(column) * channels_) : background;
    }
}

}  // namespace kr4v::virt
