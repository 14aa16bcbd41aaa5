/*
 * Picks one of four paths for each row from the layout fixed at construction: line art is cut or
 * doubled and then bit-inverted, 16-bit rows are optionally doubled into a scratch row and then
 * put in host byte order, and 8-bit rows are doubled or cut. Output width and byte count are
 * worked out once in the constructor, so convert() only dispatches.
 */
#include "sane/row_converter.h"

#include <cstring>

#include "line_art_sense.h"
#include "row_resampler.h"
#include "row_width.h"

namespace kr4v::sane {

namespace {

// Low byte first from the driver; the host's own order to the front end.
void hostOrderFromLittleEndian(std::span<const uint8_t> in, std::span<uint8_t> out) {
    // Only whole 16-bit samples are written; an odd trailing byte of `out` is left as it was. `in`
    // is read at the same offsets, so it must hold at least out.size() bytes. Bytes 0x34, 0x12
    // make the sample 0x1234, which memcpy stores in the host's order.
    for (size_t i = 0; i + 1 < out.size(); i += 2) {
        const auto sample = static_cast<uint16_t>(in[i] | in[i + 1] << 8);
        std::memcpy(out.data() + i, &sample, sizeof sample);
    }
}

}  // namespace

// Colour rows interleave three samples per pixel; gray and line art have one.
int channelsOf(PixelKind kind) { return kind == PixelKind::color ? 3 : 1; }

// With widen set, 1000 driver pixels give 2000 output pixels; the byte count follows from that,
// the channels and the depth.
RowConverter::RowConverter(const RowLayout& layout)
    : layout_(layout),
      channels_(channelsOf(layout.kind)),
      outPixels_(layout.widen ? 2 * layout.driverPixels : layout.driverPixels),
      outRowBytes_(static_cast<uint32_t>(image::packedRowBytes(outPixels_, channels_, layout.depth))) {
    // Only the widened 16-bit path needs scratch, because the doubled row is still low byte first
    // and must be reordered on its way into `out`; every other path writes `out` directly.
    if (layout_.widen && layout_.depth == 16) widened16_.resize(outRowBytes_);
}

void RowConverter::convert(std::span<const uint8_t> driverRow, std::span<uint8_t> out) {
    const size_t pixels = layout_.driverPixels;
    // Line art is tested before depth, so its 1-bit rows never reach the 16-bit path.
    if (layout_.kind == PixelKind::lineArt) {
        convertLineArt(driverRow, out);
    } else if (layout_.depth == 16) {
        convert16(driverRow, out);
    } else if (layout_.widen) {
        image::doubleWidth8(driverRow, pixels, channels_, out);
    } else {
        image::trimRow(driverRow, pixels, channels_, layout_.depth, out);
    }
}

// The driver's 1 is a bright pixel; SANE's 1 is black.
void RowConverter::convertLineArt(std::span<const uint8_t> driverRow, std::span<uint8_t> out) const {
    if (layout_.widen) {
        image::doubleWidthBits(driverRow, layout_.driverPixels, out);
    } else {
        image::trimRow(driverRow, layout_.driverPixels, 1, 1, out);
    }
    // Inversion runs after cutting or doubling and covers outPixels_ bits, so it touches only
    // image bits.
    image::invertBits(out, outPixels_);
}

void RowConverter::convert16(std::span<const uint8_t> driverRow, std::span<uint8_t> out) {
    if (layout_.widen) {
        image::doubleWidth16LittleEndian(driverRow, layout_.driverPixels, channels_, widened16_);
        // widened16_ holds exactly outRowBytes_, so the reordering reads and writes the same
        // length.
        hostOrderFromLittleEndian(widened16_, out.first(outRowBytes_));
    } else {
        // Only the first outRowBytes_ bytes of the driver row are reordered; anything past them is
        // dropped.
        hostOrderFromLittleEndian(driverRow, out.first(outRowBytes_));
    }
}

}  // namespace kr4v::sane
