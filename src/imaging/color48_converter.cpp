/*
 * Turns one row of 48-bit colour into the output row. color48Converter checks the geometry and all
 * six references and claims the row's slot in the red, green and blue rings. It then builds one
 * Channel16 per colour with channel and walks the row block by block, where convertChannel
 * corrects a block of one colour with correctSamples16 and stores it, through gamma when there is
 * a table, at that colour's byte of each 6-byte pixel. The slots are released only after every
 * block of all three colours is written, so the reader cannot refill a line while it is still
 * read.
 */
#include "imaging/color48_converter.h"

#include <algorithm>

#include "imaging/converter_frame.h"
#include "imaging/reference_correction.h"

namespace kr4v {

namespace {

// Entries per gamma section, one per 16-bit value: section s starts at entry s × 65536, so blue
// (section 2) starts at entry 131072.
constexpr uint32_t kGammaSection16 = 65536;

// One colour of a 16-bit colour row: where its line, references, gamma
// section and output position are.
struct Channel16 {
    const uint8_t* line;
    const uint16_t* white;
    const uint16_t* black;
    const uint16_t* gamma;  // the colour's section, or null
    uint32_t position;      // byte offset inside an output pixel
};

// Pixels first .. first+n-1 of one colour into the row.
void convertChannel(const Channel16& c, uint32_t first, uint32_t n, uint8_t* row) {
    uint16_t corrected[kCorrectionBlock];
    correctSamples16(c.line + 2 * first, c.white + first, c.black + first, corrected, n);
    // Each output pixel takes 6 bytes, so first 64 at position 4 starts at byte 388.
    uint8_t* at = row + 6 * size_t{first} + c.position;
    for (uint32_t k = 0; k < n; ++k, at += 6)
        storeSample16(at, c.gamma != nullptr ? c.gamma[corrected[k]] : corrected[k]);
}

Channel16 channel(const uint16_t* gamma, const uint8_t* line,
                  const std::unique_ptr<uint16_t[]>& white,
                  const std::unique_ptr<uint16_t[]>& black, uint32_t section, int32_t position) {
    // A null gamma table leaves the colour ungammaed. position counts 16-bit samples and is
    // doubled into bytes, so channelPosBlue 2 becomes byte 4 of each pixel.
    return Channel16{line, white.get(), black.get(),
                     gamma != nullptr ? gamma + section * kGammaSection16 : nullptr,
                     2 * static_cast<uint32_t>(position)};
}

bool referencesPresent(const ScanSession& s) {
    return s.whiteRefRed && s.blackRefRed && s.whiteRefGreen && s.blackRefGreen &&
           s.whiteRefBlue && s.blackRefBlue;
}

}  // namespace

int32_t color48Converter(ScanSession& s, uint8_t* row) {
    const uint32_t pixels = s.rowBytes / 6;
    if (!rowFitsLine(s, pixels, false) || !referencesPresent(s)) return 0;
    const RowClaim claim = claimRow(s, RowRings::Colour);
    if (!claim.convert) return claim.result;
    const uint32_t k = claim.slot;
    const Channel16 red = channel(s.gammaTable, s.planeSlotsRed[k], s.whiteRefRed, s.blackRefRed, 0, s.channelPosRed);
    const Channel16 green =
        channel(s.gammaTable, s.planeSlotsGreen[k], s.whiteRefGreen, s.blackRefGreen, 1, s.channelPosGreen);
    const Channel16 blue =
        channel(s.gammaTable, s.planeSlotsBlue[k], s.whiteRefBlue, s.blackRefBlue, 2, s.channelPosBlue);
    // Blocks bound the stack array in convertChannel; the last block takes what remains.
    for (uint32_t first = 0; first < pixels; first += kCorrectionBlock) {
        const uint32_t n = std::min(kCorrectionBlock, pixels - first);
        for (const Channel16* c : {&red, &green, &blue}) convertChannel(*c, first, n, row);
    }
    releaseRow(s, RowRings::Colour, k);
    return 1;
}

}  // namespace kr4v
