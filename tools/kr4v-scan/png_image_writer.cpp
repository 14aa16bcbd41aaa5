/*
 * Writes a PNG row by row through libpng. onError copies libpng's message into message_ and
 * longjmps to the setjmp in the routine that made the call. begin checks setup, stores the spec,
 * sizes scratch_ and writes the header with the resolution. writeRow byte-swaps 16-bit samples
 * before passing the row on, and finish writes the end chunk and flushes. Warnings are ignored.
 */
#include "png_image_writer.h"

#include <cmath>
#include <cstring>
#include <span>

#include "sample_order.h"

namespace kr4v::tool {

namespace {

constexpr double kMetresPerInch = 0.0254;
// Scanned pages carry sensor noise that deflate gains little on at higher
// levels; a fast level keeps compression from holding up the scan.
constexpr int kCompressionLevel = 3;

png_uint_32 pixelsPerMetre(double dpi) {
    // pHYs counts pixels per metre: 300 dpi / 0.0254 = 11811.02, rounded to 11811.
    return static_cast<png_uint_32>(std::lround(dpi / kMetresPerInch));
}

int colourType(PixelKind kind) {
    // Line art also maps to grey; its 1-bit depth comes from bitsPerSample in the header.
    return kind == PixelKind::color ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY;
}

}  // namespace

PngImageWriter::PngImageWriter(FILE* stream) : stream_(stream) {
    png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, this, &PngImageWriter::onError,
                                   &PngImageWriter::onWarning);
    // A null info_ is left for begin to report; the destructor frees whichever structs exist.
    if (png_ != nullptr) info_ = png_create_info_struct(png_);
}

PngImageWriter::~PngImageWriter() {
    if (png_ != nullptr) png_destroy_write_struct(&png_, info_ != nullptr ? &info_ : nullptr);
}

void PngImageWriter::onError(png_structp png, png_const_charp message) {
    auto* self = static_cast<PngImageWriter*>(png_get_error_ptr(png));
    std::snprintf(self->message_, sizeof self->message_, "%s", message);
    png_longjmp(png, 1);
}

void PngImageWriter::onWarning(png_structp, png_const_charp) {}

bool PngImageWriter::begin(const ImageSpec& imageSpec) {
    if (png_ == nullptr || info_ == nullptr) return fail("cannot set up the PNG writer");
    spec_ = imageSpec;
    scratch_.resize(imageSpec.rowBytes());
    return writeHeader() || fail(std::string("PNG: ") + message_);
}

bool PngImageWriter::writeHeader() {
    if (setjmp(png_jmpbuf(png_))) return false;
    png_init_io(png_, stream_);
    png_set_compression_level(png_, kCompressionLevel);
    png_set_IHDR(png_, info_, spec_.width, spec_.height, spec_.bitsPerSample,
                 colourType(spec_.kind), PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_pHYs(png_, info_, pixelsPerMetre(spec_.xDpi), pixelsPerMetre(spec_.yDpi),
                 PNG_RESOLUTION_METER);
    png_write_info(png_, info_);
    return true;
}

const uint8_t* PngImageWriter::prepareRow(const uint8_t* row) {
    // Line art goes in as it stands: in 1-bit PNG grey a set bit is white,
    // as in the driver's rows.
    const std::span<const uint8_t> in(row, scratch_.size());
    // PNG stores 16-bit samples most significant byte first, so the incoming little-endian rows
    // are swapped into scratch_, which begin sized to one row.
    if (spec_.bitsPerSample == 16) {
        littleToBigEndian16(in, scratch_);
        return scratch_.data();
    }
    return row;
}

bool PngImageWriter::writeRow(const uint8_t* row) {
    return writePreparedRow(prepareRow(row)) || fail(std::string("PNG: ") + message_);
}

bool PngImageWriter::writePreparedRow(const uint8_t* row) {
    if (setjmp(png_jmpbuf(png_))) return false;
    png_write_row(png_, row);
    return true;
}

bool PngImageWriter::finish() {
    if (!writeEnd()) return fail(std::string("PNG: ") + message_);
    // The end chunk may still sit in stdio's buffer, so flushing surfaces a late write error.
    return std::fflush(stream_) == 0 || fail(std::string("write failed: ") + std::strerror(errno));
}

bool PngImageWriter::writeEnd() {
    if (setjmp(png_jmpbuf(png_))) return false;
    png_write_end(png_, info_);
    return true;
}

}  // namespace kr4v::tool
