#pragma once
// Reads back an image file the tool wrote, through libpng, libtiff,
// libjpeg, poppler's pdftoppm or a small PNM parser, into one plain form the
// tests compare against.

#include <cstdint>
#include <string>
#include <vector>

namespace kr4v::tool::testing {

struct DecodedImage {
    uint32_t width = 0;
    uint32_t height = 0;
    int channels = 0;
    int bits = 0;  // 1, 8 or 16
    double xDpi = 0;
    double yDpi = 0;
    // Row-major, channels interleaved. 1-bit images hold brightness:
    // 1 = white, whatever the format's own convention.
    std::vector<uint16_t> samples;

    uint16_t at(uint32_t x, uint32_t y, int channel = 0) const {
        return samples[(size_t{y} * width + x) * static_cast<size_t>(channels) + static_cast<size_t>(channel)];
    }
};

// Decodes a PNG, TIFF, PNM or JPEG file by its content, or renders the
// first page of a PDF at `pdfDpi` with poppler's pdftoppm; false with
// `error` set when it cannot.
bool decodeImage(const std::string& path, DecodedImage& image, std::string& error, double pdfDpi = 75);

}  // namespace kr4v::tool::testing
