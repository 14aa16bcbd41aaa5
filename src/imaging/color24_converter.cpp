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

void convertColor24(const ScanSession& s, const ColourLines& in, uint8_t* row, uint32_t pixels) {
    const uint32_t posR = static_cast<uint32_t>(s.channelPosRed);
    const uint32_t posG = static_cast<uint32_t>(s.channelPosGreen);
    const uint32_t posB = static_cast<uint32_t>(s.channelPosBlue);
    const uint16_t* gamma = s.gammaTable;
    for (uint32_t i = 0; i < pixels; ++i, row += 3) {
        const uint32_t cR = s.pixelMapRed[i][in.red[i]];
        const uint32_t cG = s.pixelMapGreen[i][in.green[i]];
        const uint32_t cB = s.pixelMapBlue[i][in.blue[i]];
        if (gamma == nullptr) {
            row[posR] = static_cast<uint8_t>(cR);
            row[posG] = static_cast<uint8_t>(cG);
            row[posB] = static_cast<uint8_t>(cB);
            continue;
        }
        row[posR] = static_cast<uint8_t>(gamma[(cR << 4) | nibbleBlend(cB, cG)]);
        row[posG] = static_cast<uint8_t>(gamma[kGammaSection8 + ((cG << 4) | nibbleBlend(cR, cB))]);
        row[posB] =
            static_cast<uint8_t>(gamma[2 * kGammaSection8 + ((cB << 4) | nibbleBlend(cG, cR))]);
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
    convertColor24(s, lines, row, pixels);
    releaseRow(s, RowRings::Colour, claim.slot);
    return 1;
}

}  // namespace kr4v
