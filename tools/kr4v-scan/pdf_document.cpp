/*
 * Builds a PDF in libharu's memory, one page per scanned image, and copies the finished document
 * to a stdio stream. libharu reports errors through onError, which keeps only the first message in
 * error_, and every later step stops once error_ is set. Both page kinds load an image and hand it
 * to placeImage, which sizes the page to the image at its resolution and counts it. save runs last
 * and streams the whole document out in 64 KiB chunks.
 */
#include "pdf_document.h"

#include <cerrno>
#include <cstring>
#include <vector>

namespace kr4v::tool {

namespace {
// PDF page sizes are in points, 72 to the inch.
constexpr double kPointsPerInch = 72.0;
constexpr HPDF_UINT32 kCopyBytes = 1u << 16;
}  // namespace

PdfDocument::PdfDocument() {
    pdf_ = HPDF_New(&PdfDocument::onError, this);
    if (pdf_ == nullptr) {
        error_ = "PDF: cannot set up the document";
        return;
    }
    HPDF_SetCompressionMode(pdf_, HPDF_COMP_ALL);
    HPDF_SetInfoAttr(pdf_, HPDF_INFO_CREATOR, "kr4v-scan");
}

PdfDocument::~PdfDocument() {
    if (pdf_ != nullptr) HPDF_Free(pdf_);
}

void PdfDocument::onError(HPDF_STATUS error, HPDF_STATUS detail, void* self) {
    auto* document = static_cast<PdfDocument*>(self);
    // The end of the saved stream is reported like an error.
    if (error == HPDF_STREAM_EOF || !document->error_.empty()) return;
    // Later errors return early above, so error_ keeps the first one.
    char text[80];
    std::snprintf(text, sizeof text, "PDF: libharu error 0x%04X (detail %u)", static_cast<unsigned>(error),
                  static_cast<unsigned>(detail));
    document->error_ = text;
}

bool PdfDocument::placeImage(const ImageSpec& imageSpec, HPDF_Image image) {
    if (image == nullptr || !error_.empty()) return false;
    HPDF_Page page = HPDF_AddPage(pdf_);
    if (page == nullptr) return false;
    // Points come from pixels and dots per inch: 2550 pixels at 300 dpi give 2550 / 300 × 72 = 612
    // points, which is 8.5 inches.
    const double width = imageSpec.width / imageSpec.xDpi * kPointsPerInch;
    const double height = imageSpec.height / imageSpec.yDpi * kPointsPerInch;
    HPDF_Page_SetWidth(page, static_cast<HPDF_REAL>(width));
    HPDF_Page_SetHeight(page, static_cast<HPDF_REAL>(height));
    HPDF_Page_DrawImage(page, image, 0, 0, static_cast<HPDF_REAL>(width), static_cast<HPDF_REAL>(height));
    // The page calls report trouble only through onError, so error_ is checked before the page is
    // counted.
    if (!error_.empty()) return false;
    ++pages_;
    return true;
}

bool PdfDocument::addJpegPage(const ImageSpec& imageSpec, std::span<const uint8_t> jpeg) {
    if (pdf_ == nullptr) return false;
    HPDF_Image image = HPDF_LoadJpegImageFromMem(pdf_, jpeg.data(), static_cast<HPDF_UINT>(jpeg.size()));
    return placeImage(imageSpec, image);
}

bool PdfDocument::addLineArtPage(const ImageSpec& imageSpec, std::span<const uint8_t> rows) {
    if (pdf_ == nullptr) return false;
    const auto rowBytes = static_cast<HPDF_UINT>(imageSpec.rowBytes());
    HPDF_Image image = HPDF_Image_LoadRaw1BitImageFromMem(pdf_, rows.data(), imageSpec.width, imageSpec.height,
                                                          rowBytes, HPDF_TRUE, HPDF_TRUE);
    return placeImage(imageSpec, image);
}

bool PdfDocument::save(FILE* stream) {
    if (pdf_ == nullptr || !error_.empty()) return false;
    if (HPDF_SaveToStream(pdf_) != HPDF_OK) return false;
    std::vector<HPDF_BYTE> chunk(kCopyBytes);
    for (;;) {
        HPDF_UINT32 size = kCopyBytes;
        const HPDF_STATUS status = HPDF_ReadFromStream(pdf_, chunk.data(), &size);
        // Bytes are written even on the read that returns EOF, since that read can still carry
        // data.
        if (size > 0 && std::fwrite(chunk.data(), 1, size, stream) != size) {
            error_ = std::string("write failed: ") + std::strerror(errno);
            return false;
        }
        if (status == HPDF_STREAM_EOF) break;
        if (status != HPDF_OK) return false;
    }
    if (std::fflush(stream) != 0) {
        error_ = std::string("write failed: ") + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace kr4v::tool
