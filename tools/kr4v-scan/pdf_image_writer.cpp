/*
 * Turns one scan into a PdfDocument page. begin picks a path by pixel kind: line-art rows are
 * copied into lineArt_, while grey or colour rows are JPEG-compressed into memory. finish adds the
 * page and saves the document only when this writer created it.
 */
#include "pdf_image_writer.h"


namespace kr4v::tool {

PdfImageWriter::PdfImageWriter(FILE* stream, int jpegQuality)
    : stream_(stream), owned_(std::make_unique<PdfDocument>()), document_(*owned_), quality_(jpegQuality) {}

PdfImageWriter::PdfImageWriter(PdfDocument& document, int jpegQuality) : document_(document), quality_(jpegQuality) {}

bool PdfImageWriter::begin(const ImageSpec& imageSpec) {
    spec_ = imageSpec;
    if (imageSpec.kind == PixelKind::lineArt) {
        // Reserves the whole packed image, rowBytes times height, so the appends do not
        // reallocate.
        lineArt_.reserve(imageSpec.rowBytes() * imageSpec.height);
        return true;
    }
    if (imageSpec.bitsPerSample != 8) return fail("PDF pages hold 8-bit grey or colour, or line art");
    const JpegShape shape{imageSpec.width, imageSpec.height, imageSpec.channels(), quality_, imageSpec.xDpi,
                          imageSpec.yDpi};
    return encoder_.start(shape, nullptr) || fail(encoder_.error());
}

bool PdfImageWriter::writeRow(const uint8_t* row) {
    if (spec_.kind == PixelKind::lineArt) {
        lineArt_.insert(lineArt_.end(), row, row + spec_.rowBytes());
        return true;
    }
    return encoder_.writeRow(row) || fail(encoder_.error());
}

bool PdfImageWriter::finish() {
    bool added = false;
    if (spec_.kind == PixelKind::lineArt) {
        added = document_.addLineArtPage(spec_, lineArt_);
    } else {
        if (!encoder_.finish()) return fail(encoder_.error());
        added = document_.addJpegPage(spec_, encoder_.memory());
    }
    if (!added) return fail(document_.error());
    if (owned_ && !document_.save(stream_)) return fail(document_.error());
    return true;
}

}  // namespace kr4v::tool
