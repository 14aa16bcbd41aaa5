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

// Largest image taken (pixels), so a hostile header cannot ask for gigabytes.
constexpr uint64_t kMaxPixels = 120'000'000ull;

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
    // 16-bit files are read as they are stored (the linear format); 8-bit
    // ones as stored too, then widened x 257.
    const bool wide = (image.format & PNG_FORMAT_FLAG_LINEAR) != 0;
    image.format = wide ? PNG_FORMAT_LINEAR_RGB : PNG_FORMAT_RGB;
    std::vector<uint16_t> samples(static_cast<size_t>(image.width) * image.height * 3);
    png_color white{255, 255, 255};
    bool ok = false;
    if (wide) {
        ok = png_image_finish_read(&image, &white, samples.data(), 0, nullptr) != 0;
    } else {
        std::vector<uint8_t> narrow(samples.size());
        ok = png_image_finish_read(&image, &white, narrow.data(), 0, nullptr) != 0;
        for (size_t i = 0; i < narrow.size(); ++i) {
            samples[i] = static_cast<uint16_t>(narrow[i] * 257);
        }
    }
    if (!ok) {
        error_ = "cannot decode PNG document " + path + ": " + image.message;
        return;
    }
    width_ = image.width;
    height_ = image.height;
    samples_ = std::move(samples);
}

void PngDocument::row(int colour, double y, float* out, int width, float background) const {
    const double scale = dpi_ / 600.0;
    const double rowPos = std::floor((y + 0.5) * scale);
    if (rowPos < 0 || rowPos >= height_) {
        std::fill(out, out + width, background);
        return;
    }
    const uint16_t* source = samples_.data() + static_cast<size_t>(rowPos) * width_ * 3 + colour;
    for (int x = 0; x < width; ++x) {
        const auto column = static_cast<uint32_t>((x + 0.5) * scale);
        out[x] = column < width_ ? source[static_cast<size_t>(column) * 3] * (1.0f / 65535.0f) : background;
    }
}

}  // namespace kr4v::virt
