/*
 * Turns one row into 1-bit line art. Each sample is shaded through its position's green map and
 * compared with lineArtThreshold. The results are packed most significant bit first, eight pixels
 * to a byte.
 */
#include "imaging/line_art_converter.h"

#include "imaging/converter_frame.h"

namespace kr4v {

namespace {

// Eight pixels (one output byte) at a time.
void packLineArt(const ScanSession& s, const uint8_t* line, uint8_t* row, uint32_t pixels) {
    uint8_t* const* maps = s.pixelMapGreen;
    const uint32_t threshold = s.lineArtThreshold;
    uint32_t i = 0;
    for (; i + 8 <= pixels; i += 8) {
        uint32_t bits = 0;
        // Shifting left leaves the group's first pixel in bit 7; a value equal to the threshold
        // gives 0.
        for (uint32_t k = i; k < i + 8; ++k) bits = (bits << 1) | (maps[k][line[k]] > threshold ? 1u : 0u);
        *row++ = static_cast<uint8_t>(bits);
    }
    uint32_t bits = 0;
    for (; i < pixels; ++i) {
        const uint32_t v = maps[i][line[i]];
        bits = (bits << 1) | (v > threshold ? 1u : 0u);
        if (i % 8 == 7) {
            *row++ = static_cast<uint8_t>(bits);
            bits = 0;
        }
    }
}

}  // namespace

int32_t lineArtConverter(ScanSession& s, uint8_t* row) {
    const uint32_t pixels = s.outputPixels;
    if (!rowFitsLine(s, pixels, true)) return 0;
    const RowClaim claim = claimRow(s, RowRings::Single);
    if (!claim.convert) return claim.result;
    // 8-bit single-channel slots lie rawLinePixels bytes apart.
    packLineArt(s, s.lineStore.get() + claim.slot * s.rawLinePixels, row, pixels);
    releaseRow(s, RowRings::Single, claim.slot);
    return 1;
}

}  // namespace kr4v
