#pragma once
// One scanned page into a PdfDocument: rows are compressed (grey and
// colour) or gathered (line art) as they arrive and become a page when the
// scan ends. A writer that owns its document saves it to the stream on
// finish; one that shares a document (a batch into one file) leaves the
// saving to the document's owner.

#include <memory>
#include <vector>

#include "image_writer.h"
#include "jpeg_encoder.h"
#include "pdf_document.h"

namespace kr4v::tool {

class PdfImageWriter final : public ImageWriter {
public:
    // A one-page document saved onto `stream` on finish.
    PdfImageWriter(FILE* stream, int jpegQuality);
    // A page of a shared document, which must outlive the writer.
    PdfImageWriter(PdfDocument& document, int jpegQuality);

    bool begin(const ImageSpec& imageSpec) override;
    bool writeRow(const uint8_t* row) override;
    bool finish() override;

private:
    FILE* stream_ = nullptr;
    std::unique_ptr<PdfDocument> owned_;
    PdfDocument& document_;
    int quality_;
    ImageSpec spec_;
    JpegEncoder encoder_;
    std::vector<uint8_t> lineArt_;
};

}  // namespace kr4v::tool
