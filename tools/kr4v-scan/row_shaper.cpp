/*
 * Turns each driver row into the file's row in up to three steps, each writing into a buffer of
 * the shaper's own: trimming pad bits away, making grey from colour, and doubling the width.
 * fileSpecOf gives the resulting image, and the constructor sizes the buffers from it and from the
 * driver's spec before the first row arrives.
 */
#include "row_shaper.h"

#include <span>

#include "row_resampler.h"
#include "row_width.h"

namespace kr4v::tool {

ImageSpec fileSpecOf(const RowShape& shape) {
    ImageSpec file = shape.driver;
    if (shape.greyFrom && file.kind == PixelKind::color) file.kind = PixelKind::gray;
    if (shape.squarePixels) {
        file.width *= 2;
        file.xDpi *= 2;
    }
    return file;
}

RowShaper::RowShaper(const RowShape& shape) : shape_(shape), file_(fileSpecOf(shape)) {
    trimmed_.resize(shape.driver.rowBytes());
    ImageSpec grey = shape.driver;
    grey.kind = PixelKind::gray;
    if (shape.greyFrom) grey_.resize(grey.rowBytes());
    if (shape.squarePixels) doubled_.resize(file_.rowBytes());
}

const uint8_t* RowShaper::shape(const uint8_t* row) {
    const ImageSpec& in = shape_.driver;
    const size_t pixels = in.width;
    const uint8_t* current = row;
    // Line art always goes through trimRow; deeper rows do only when the driver's row length
    // differs from the packed width.
    if (in.bitsPerSample == 1 || shape_.driverRowBytes != in.rowBytes()) {
        image::trimRow({row, shape_.driverRowBytes}, pixels, in.channels(), in.bitsPerSample, trimmed_);
        current = trimmed_.data();
    }
    int channels = in.channels();
    if (shape_.greyFrom && in.kind == PixelKind::color) {
        const std::span<const uint8_t> colour(current, in.rowBytes());
        if (in.bitsPerSample == 16) {
            image::greyFromColour16LittleEndian(colour, pixels, *shape_.greyFrom, grey_);
        } else {
            image::greyFromColour8(colour, pixels, *shape_.greyFrom, grey_);
        }
        current = grey_.data();
        channels = 1;
    }
    // Doubling reads the packed row at the current channel count, which is one after a grey
    // conversion; when no step applies, the caller's own row pointer comes back.
    if (shape_.squarePixels) {
        const std::span<const uint8_t> source(current, image::packedRowBytes(pixels, channels, in.bitsPerSample));
        switch (in.bitsPerSample) {
            case 1: image::doubleWidthBits(source, pixels, doubled_); break;
            case 16: image::doubleWidth16LittleEndian(source, pixels, channels, doubled_); break;
            default: image::doubleWidth8(source, pixels, channels, doubled_); break;
        }
        current = doubled_.data();
    }
    return current;
}

}  // namespace kr4v::tool
