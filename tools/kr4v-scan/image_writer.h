#pragma once
// An image file written row by row as the scan delivers it. Formats: PNG,
// TIFF, PNM and JPEG stream, so a page never has to fit in memory; a PDF
// page is kept compressed until the scan ends.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "image_format.h"
#include "image_spec.h"

namespace kr4v::tool {

// Not thread-safe; one writer per file.
class ImageWriter {
public:
    virtual ~ImageWriter() = default;
    ImageWriter() = default;
    ImageWriter(const ImageWriter&) = delete;
    ImageWriter& operator=(const ImageWriter&) = delete;

    // Writes the header. false on failure; error() tells why.
    virtual bool begin(const ImageSpec& imageSpec) = 0;
    // Writes one row of imageSpec.rowBytes() bytes in the driver's layout.
    virtual bool writeRow(const uint8_t* row) = 0;
    // Completes the file after the last row (the stream stays open).
    virtual bool finish() = 0;

    const std::string& error() const { return error_; }

protected:
    bool fail(std::string message) {
        if (error_.empty()) error_ = std::move(message);
        return false;
    }

private:
    std::string error_;
};

class PdfDocument;

struct WriterSettings {
    int jpegQuality = 85;                 // JPEG files and the pages of a PDF
    PdfDocument* sharedPdf = nullptr;     // a PDF page joins this document
};

// A writer for `format` onto `stream`, which must stay open until finish()
// has returned. TIFF needs a seekable file.
std::unique_ptr<ImageWriter> makeImageWriter(ImageFormat format, FILE* stream, const WriterSettings& settings);

}  // namespace kr4v::tool
