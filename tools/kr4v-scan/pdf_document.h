#pragma once
// A PDF document through libharu, built page by page in memory and saved to
// a stream at the end (so a batch of scans becomes one file). Each page is
// one scanned image covering the page, its size in points from the image's
// pixels and resolution: line art as a 1-bit image with CCITT G4, grey and
// colour as JPEG.

#include <hpdf.h>

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "image_spec.h"

namespace kr4v::tool {

// Not thread-safe.
class PdfDocument {
public:
    PdfDocument();
    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    // Adds a page showing a JPEG image of `imageSpec`'s size.
    bool addJpegPage(const ImageSpec& imageSpec, std::span<const uint8_t> jpeg);
    // Adds a page showing packed 1-bit rows (1 = white), top row first.
    bool addLineArtPage(const ImageSpec& imageSpec, std::span<const uint8_t> rows);
    int pageCount() const { return pages_; }

    // Writes the whole document to `stream`.
    bool save(FILE* stream);
    const std::string& error() const { return error_; }

private:
    static void onError(HPDF_STATUS error, HPDF_STATUS detail, void* self);
    bool placeImage(const ImageSpec& imageSpec, HPDF_Image image);

    HPDF_Doc pdf_ = nullptr;
    int pages_ = 0;
    std::string error_;
};

}  // namespace kr4v::tool
