#include "imaging/color48_converter.h"

#include "imaging/converter_frame.h"
#include "imaging/reference_correction.h"

namespace kr4v {

namespace {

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

void convertChannel(const Channel16& c, uint32_t i, uint8_t* pixel) {
    uint16_t o = correctSample16(loadSample16(c.line + 2 * i), c.white[i], c.black[i]);
    if (c.gamma != nullptr) o = c.gamma[o];
    storeSample16(pixel + c.position, o);
}

Channel16 channel(const uint16_t* gamma, const uint8_t* line,
                  const std::unique_ptr<uint16_t[]>& white,
                  const std::unique_ptr<uint16_t[]>& black, uint32_t section, int32_t position) {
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
    for (uint32_t i = 0; i < pixels; ++i) {
        uint8_t* pixel = row + 6 * i;
        convertChannel(red, i, pixel);
        convertChannel(green, i, pixel);
        convertChannel(blue, i, pixel);
    }
    releaseRow(s, RowRings::Colour, k);
    return 1;
}

}  // namespace kr4v
