/*
 * Converts one grey row. grayConverter picks 8- or 16-bit from sampleBits and checks the geometry,
 * plus the green references for 16-bit. It claims the row's slot in the single-channel ring, hands
 * the slot's line to convertGray8 or convertGray16, then releases the slot. The 8-bit path shades
 * each sample through its position's green map and, when there is a gamma table, adds four bits of
 * dither to form the lookup index. The 16-bit path corrects samples in blocks and applies gamma
 * only when a table exists.
 */
#include "imaging/gray_converter.h"

#include <algorithm>

#include "imaging/converter_frame.h"
#include "imaging/dither_noise.h"
#include "imaging/reference_correction.h"

namespace kr4v {

namespace {

// A plain loop of one lookup per sample (packing samples into words only
// lengthened it); with gamma, the dither for eight pixels comes at once.
void convertGray8(const ScanSession& s, const uint8_t* line, uint8_t* row, uint32_t pixels) {
    uint8_t* const* maps = s.pixelMapGreen;
    const uint16_t* gamma = s.gammaTable;
    uint32_t i = 0;
    if (gamma == nullptr) {
        for (; i < pixels; ++i) row[i] = maps[i][line[i]];
        return;
    }
    DitherNoise noise = DitherNoise::fromClock();
    for (; i + 8 <= pixels; i += 8) {
        // Gives the nibbles that eight next() calls would, lowest first; shifting four bits per
        // pixel consumes them in order.
        uint32_t dither = noise.nextEight();
        for (uint32_t k = i; k < i + 8; ++k, dither >>= 4) {
            const uint32_t v = maps[k][line[k]];
            // The shaded byte moves up four bits with the dither as the low nibble: v 200 and
            // dither 5 read entry 3205.
            row[k] = static_cast<uint8_t>(gamma[(v << 4) | (dither & 15)]);
        }
    }
    // The tail of fewer than eight pixels draws one nibble each.
    for (; i < pixels; ++i) {
        const uint32_t v = maps[i][line[i]];
        row[i] = static_cast<uint8_t>(gamma[(v << 4) | noise.next()]);
    }
}

// A block of pixels at a time: their samples corrected together, then
// through gamma into the row.
void convertGray16(const ScanSession& s, const uint8_t* line, uint8_t* row, uint32_t pixels) {
    const uint16_t* gamma = s.gammaTable;
    const uint16_t* white = s.whiteRefGreen.get();
    const uint16_t* black = s.blackRefGreen.get();
    uint16_t corrected[kCorrectionBlock];
    for (uint32_t first = 0; first < pixels; first += kCorrectionBlock) {
        const uint32_t n = std::min(kCorrectionBlock, pixels - first);
        correctSamples16(line + 2 * first, white + first, black + first, corrected, n);
        for (uint32_t k = 0; k < n; ++k)
            storeSample16(row + 2 * (first + k), gamma != nullptr ? gamma[corrected[k]] : corrected[k]);
    }
}

}  // namespace

int32_t grayConverter(ScanSession& s, uint8_t* row) {
    const bool wide = s.sampleBits == 16;
    // 16-bit samples take two bytes, so 8000 row bytes give 4000 pixels.
    const uint32_t pixels = wide ? s.rowBytes / 2 : s.rowBytes;
    // Maps are required only for 8-bit, the only path that reads them.
    if (!rowFitsLine(s, pixels, !wide)) return 0;
    if (wide && (!s.whiteRefGreen || !s.blackRefGreen)) return 0;
    const RowClaim claim = claimRow(s, RowRings::Single);
    if (!claim.convert) return claim.result;
    // Slots are one raw line apart, so slot 3 of a 16-bit line of 1000 pixels starts at byte 6000.
    const uint32_t lineBytes = wide ? 2u * s.rawLinePixels : s.rawLinePixels;
    const uint8_t* line = s.lineStore.get() + claim.slot * lineBytes;
    if (wide) {
        convertGray16(s, line, row, pixels);
    } else {
        convertGray8(s, line, row, pixels);
    }
    releaseRow(s, RowRings::Single, claim.slot);
    return 1;
}

}  // namespace kr4v
