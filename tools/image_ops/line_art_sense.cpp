/*
 * Inverts a packed line-art row in place; with 10 pixels the last byte keeps only its top two
 * bits, mask 0xC0.
 */
#include "line_art_sense.h"

namespace kr4v::image {

void invertBits(std::span<uint8_t> row, size_t pixels) {
    const size_t whole = pixels / 8;
    for (size_t i = 0; i < whole; ++i) row[i] = static_cast<uint8_t>(~row[i]);
    if (const size_t used = pixels % 8; used != 0) {
        row[whole] = static_cast<uint8_t>(~row[whole] & (0xFF00u >> used));
    }
}

}  // namespace kr4v::image
