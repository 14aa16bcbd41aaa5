/*
 * Writes binary PBM, PGM or PPM straight to the stream. begin prints the text header and sizes
 * scratch_ to one row. Each row is written whole, converted in scratch_ when the format's bit or
 * byte layout differs from the incoming one.
 */
#include "pnm_image_writer.h"

#include <cerrno>
#include <cstring>
#include <span>
#include <string>

#include "sample_order.h"

namespace kr4v::tool {

namespace {

// P4 bitmap, P5 grey map, P6 pixel map.
const char* magicFor(PixelKind kind) {
    switch (kind) {
        case PixelKind::lineArt: return "P4";
        case PixelKind::gray: return "P5";
        case PixelKind::color: return "P6";
    }
    // Reached only for a PixelKind value outside the three cases, which falls back to a grey map.
    return "P5";
}

std::string writeError() { return std::string("write failed: ") + std::strerror(errno); }

}  // namespace

bool PnmImageWriter::begin(const ImageSpec& imageSpec) {
    spec_ = imageSpec;
    scratch_.resize(imageSpec.rowBytes());
    int written = 0;
    // PBM has no maximum-value line, so line art gets only the magic and size, for example
    // "P4\n2550 3300\n".
    if (imageSpec.kind == PixelKind::lineArt) {
        written = std::fprintf(stream_, "%s\n%u %u\n", magicFor(imageSpec.kind), imageSpec.width, imageSpec.height);
    } else {
        const unsigned maxValue = imageSpec.bitsPerSample == 16 ? 65535u : 255u;
        written = std::fprintf(stream_, "%s\n%u %u\n%u\n", magicFor(imageSpec.kind), imageSpec.width,
                               imageSpec.height, maxValue);
    }
    return written > 0 || fail(writeError());
}

bool PnmImageWriter::writeRow(const uint8_t* row) {
    const std::span<const uint8_t> in(row, scratch_.size());
    const uint8_t* out = row;
    if (spec_.kind == PixelKind::lineArt) {
        // PBM: a set bit is black.
        invertBits(in, scratch_);
        out = scratch_.data();
    } else if (spec_.bitsPerSample == 16) {
        // PNM stores 16-bit samples most significant byte first.
        littleToBigEndian16(in, scratch_);
        out = scratch_.data();
    }
    if (std::fwrite(out, 1, scratch_.size(), stream_) != scratch_.size()) return fail(writeError());
    return true;
}

bool PnmImageWriter::finish() {
    return std::fflush(stream_) == 0 || fail(writeError());
}

}  // namespace kr4v::tool
