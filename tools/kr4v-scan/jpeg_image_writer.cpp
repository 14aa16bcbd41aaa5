/*
 * Writes a JPEG file by passing each ImageSpec and row to a JpegEncoder aimed at the output
 * stream, and turns encoder or stdio errors into fail messages.
 */
#include "jpeg_image_writer.h"

#include <cerrno>
#include <cstring>

namespace kr4v::tool {

bool JpegImageWriter::begin(const ImageSpec& imageSpec) {
    if (imageSpec.kind == PixelKind::lineArt || imageSpec.bitsPerSample != 8) {
        return fail("JPEG holds 8-bit grey or colour only");
    }
    const JpegShape shape{imageSpec.width, imageSpec.height, imageSpec.channels(), quality_, imageSpec.xDpi,
                          imageSpec.yDpi};
    return encoder_.start(shape, stream_) || fail(encoder_.error());
}

bool JpegImageWriter::writeRow(const uint8_t* row) {
    if (!encoder_.writeRow(row)) return fail(encoder_.error());
    // The stream's error flag is also checked after each row, so a stdio write failure is reported
    // with errno's text.
    return std::ferror(stream_) == 0 || fail(std::string("write failed: ") + std::strerror(errno));
}

bool JpegImageWriter::finish() {
    if (!encoder_.finish()) return fail(encoder_.error());
    return (std::fflush(stream_) == 0 && std::ferror(stream_) == 0) ||
           fail(std::string("write failed: ") + std::strerror(errno));
}

}  // namespace kr4v::tool
