/*
 * Wraps a libjpeg compressor so its error exits become false returns: onError stores libjpeg's
 * message in error_ and longjmps to the setjmp in whichever small routine made the call. The
 * constructor creates the compress object once. start chooses a stdio or memory destination and
 * begins compression, writeRow feeds single scanlines, and finish completes the image. started_
 * rejects rows or finish outside that order.
 */
#include "jpeg_encoder.h"

#include <cmath>
#include <cstdlib>

namespace kr4v::tool {

namespace {
// JFIF density unit 1 means X_density and Y_density count dots per inch.
constexpr uint8_t kDensityDotsPerInch = 1;
}  // namespace

JpegEncoder::JpegEncoder() {
    info_.err = jpeg_std_error(&errors_.manager);
    errors_.manager.error_exit = &JpegEncoder::onError;
    errors_.owner = this;
    // A failure inside jpeg_create_compress lands here with created_ still false, so start reports
    // it and the destructor skips jpeg_destroy_compress.
    if (setjmp(errors_.jump)) return;
    jpeg_create_compress(&info_);
    created_ = true;
}

JpegEncoder::~JpegEncoder() {
    if (created_) jpeg_destroy_compress(&info_);
    std::free(memory_);
}

void JpegEncoder::onError(j_common_ptr info) {
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    errors->owner->error_ = std::string("JPEG: ") + text;
    std::longjmp(errors->jump, 1);
}

bool JpegEncoder::start(const JpegShape& shape, FILE* stream) {
    if (!created_) {
        if (error_.empty()) error_ = "cannot set up the JPEG encoder";
        return false;
    }
    started_ = startCompress(shape, stream);
    return started_;
}

// libjpeg reports errors by longjmp; the routines that call it hold
// nothing needing a destructor.
bool JpegEncoder::startCompress(const JpegShape& shape, FILE* stream) {
    // Each routine that calls libjpeg sets its own jump point, because one set by the constructor
    // or an earlier routine belongs to a frame that has already returned.
    if (setjmp(errors_.jump)) return false;
    if (stream != nullptr) {
        jpeg_stdio_dest(&info_, stream);
    } else {
        jpeg_mem_dest(&info_, &memory_, &memorySize_);
    }
    info_.image_width = shape.width;
    info_.image_height = shape.height;
    info_.input_components = shape.channels;
    info_.in_color_space = shape.channels == 3 ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&info_);
    jpeg_set_quality(&info_, shape.quality, TRUE);
    info_.density_unit = kDensityDotsPerInch;
    // Rounded to whole dots per inch, so 299.6 gives 300.
    info_.X_density = static_cast<UINT16>(std::lround(shape.xDpi));
    info_.Y_density = static_cast<UINT16>(std::lround(shape.yDpi));
    jpeg_start_compress(&info_, TRUE);
    return true;
}

bool JpegEncoder::writeRow(const uint8_t* row) { return started_ && writeScanline(row); }

bool JpegEncoder::writeScanline(const uint8_t* row) {
    if (setjmp(errors_.jump)) return false;
    JSAMPROW rows[1] = {const_cast<JSAMPROW>(row)};
    jpeg_write_scanlines(&info_, rows, 1);
    return true;
}

bool JpegEncoder::finish() {
    if (!started_) return false;
    // Cleared before finishing, so a second finish returns false even when this one failed.
    started_ = false;
    return finishCompress();
}

bool JpegEncoder::finishCompress() {
    if (setjmp(errors_.jump)) return false;
    jpeg_finish_compress(&info_);
    return true;
}

}  // namespace kr4v::tool
