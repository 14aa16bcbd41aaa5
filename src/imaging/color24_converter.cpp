#include "imaging/color24_converter.h"

#include "imaging/converter_frame.h"
#include "imaging/nibble_blend.h"

namespace kr4v {

namespace {

constexpr uint32_t kGammaSection8 = 4096;

struct ColourLines {
    const uint8_t* red;
    const uint8_t* green;
    const uint8_t* blue;
};

struct ChannelMaps {
    uint8_t* const* red;
    uint8_t* const* green;
    uint8_t* const* blue;
};

// The corrected samples of pixel i into its three output bytes (inlined:
// as a call it would cost more than its work).
template <bool kGamma>
[[gnu::always_inline]] inline void convertPixel(const ChannelMaps& maps, const uint16_t* gamma, uint32_t i, uint32_t r, uint32_t g,
                  uint32_t b, uint8_t* outR, uint8_t* outG, uint8_t* outB) {
    const uint32_t cR = maps.red[i][r];
    const uint32_t cG = maps.green[i][g];
    const uint32_t cB = maps.blue[i][b];
    if constexpr (!kGamma) {
        *outR = static_cast<uint8_t>(cR);
        *outG = static_cast<uint8_t>(cG);
        *outB = static_cast<uint8_t>(cB);
    } else {
        *outR = static_cast<uint8_t>(gamma[(cR << 4) | nibbleBlend(cB, cG)]);
        *outG = static_cast<uint8_t>(gamma[kGammaSection8 + ((cG << 4) | nibbleBlend(cR, cB))]);
        *outB = static_cast<uint8_t>(gamma[2 * kGammaSection8 + ((cB << 4) | nibbleBlend(cG, cR))]);
    }
}

// One pixel at a time, in a plain loop: a lookup per sample is the work,
// and packing samples into words only lengthened it.
template <bool kGamma>
void convertColor24(const ScanSession& s, const ColourLines& in, uint8_t* row, uint32_t pixels) {
    // An empty row may come without storage: no pointer is made into it.
    if (pixels == 0) return;
    const ChannelMaps maps{s.pixelMapRed, s.pixelMapGreen, s.pixelMapBlue};
    const uint16_t* gamma = s.gammaTable;
    uint8_t* outR = row + s.channelPosRed;
    uint8_t* outG = row + s.channelPosGreen;
    uint8_t* outB = row + s.channelPosBlue;
    for (uint32_t i = 0; i < pixels; ++i) {
        const uint32_t at = 3 * i;
        convertPixel<kGamma>(maps, gamma, i, in.red[i], in.green[i], in.blue[i], outR + at, outG + at, outB + at);
    }
}

}  // namespace

int32_t color24Converter(ScanSession& s, uint8_t* row) {
    const uint32_t pixels = s.rowBytes / 3;
    if (!rowFitsLine(s, pixels, true)) return 0;
    const RowClaim claim = claimRow(s, RowRings::Colour);
    if (!claim.convert) return claim.result;
    const ColourLines lines{s.planeSlotsRed[claim.slot], s.planeSlotsGreen[claim.slot],
                            s.planeSlotsBlue[claim.slot]};
    if (s.gammaTable == nullptr)
        convertColor24<false>(s, lines, row, pixels);
    else
        convertColor24<true>(s, lines, row, pixels);
    releaseRow(s, RowRings::Colour, claim.slot);
    return 1;
}

}  // namespace kr4v
