/*
 * Chooses the concrete writer for a format and passes the JPEG quality to the JPEG and PDF
 * writers.
 */
#include "image_writer.h"

#include "jpeg_image_writer.h"
#include "pdf_image_writer.h"
#include "png_image_writer.h"
#include "pnm_image_writer.h"
#include "tiff_image_writer.h"

namespace kr4v::tool {

std::unique_ptr<ImageWriter> makeImageWriter(ImageFormat format, FILE* stream, const WriterSettings& settings) {
    switch (format) {
        case ImageFormat::png: return std::make_unique<PngImageWriter>(stream);
        case ImageFormat::tiff: return std::make_unique<TiffImageWriter>(stream);
        case ImageFormat::pnm: return std::make_unique<PnmImageWriter>(stream);
        case ImageFormat::jpeg: return std::make_unique<JpegImageWriter>(stream, settings.jpegQuality);
        case ImageFormat::pdf:
            // With a shared document, the page goes into it rather than onto `stream`.
            if (settings.sharedPdf != nullptr) {
                return std::make_unique<PdfImageWriter>(*settings.sharedPdf, settings.jpegQuality);
            }
            return std::make_unique<PdfImageWriter>(stream, settings.jpegQuality);
    }
    // Reached only for a value outside the enumerators; the caller gets no writer.
    return nullptr;
}

}  // namespace kr4v::tool
