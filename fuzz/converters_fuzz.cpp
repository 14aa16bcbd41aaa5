// The row converters on any session: random mode, output and raw-line
// pixels, threshold, gamma table, references and raw lines. A converter either writes exactly
// one row of rowBytes or refuses; it never reads or writes outside the
// session's buffers.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "imaging/color24_converter.h"
#include "imaging/color48_converter.h"
#include "imaging/gray_converter.h"
#include "imaging/line_art_converter.h"
#include "imaging/line_slots.h"
#include "imaging/pixel_maps.h"
#include "imaging/scan_session.h"

namespace {

using Converter = int32_t (*)(kr4v::ScanSession&, uint8_t*);

struct Mode {
    uint16_t mode, sampleBits;
    Converter convert;
    uint32_t gammaEntries;  // per colour; 0: no table
    uint32_t bytesPerPixelTimes8;
};
constexpr Mode kModes[] = {
    {0, 8, &kr4v::lineArtConverter, 0, 1},       {1, 8, &kr4v::grayConverter, 4096, 8},
    {2, 8, &kr4v::color24Converter, 4096, 24},    {9, 16, &kr4v::grayConverter, 65536, 16},
    {10, 16, &kr4v::color48Converter, 65536, 48},
};

// Identity maps of every pixel position, made once.
struct Maps {
    Maps() : storage(new uint8_t[3 * size_t{kr4v::kMapPixels} * kr4v::kMapBytes]) {
        for (size_t m = 0; m < 3 * size_t{kr4v::kMapPixels}; ++m) {
            for (uint32_t v = 0; v < kr4v::kMapBytes; ++v) storage[m * kr4v::kMapBytes + v] = static_cast<uint8_t>(v);
        }
        for (size_t c = 0; c < 3; ++c) {
            for (size_t i = 0; i < kr4v::kMapPixels; ++i)
                sets[c][i] = storage.get() + (c * kr4v::kMapPixels + i) * kr4v::kMapBytes;
        }
    }
    std::unique_ptr<uint8_t[]> storage;
    kr4v::PixelMapSet sets[3]{};
};

// One line store for every run (allocated once; its bytes are rewritten).
std::shared_ptr<uint8_t[]> store() {
    static std::shared_ptr<uint8_t[]> bytes = std::make_shared_for_overwrite<uint8_t[]>(kr4v::kLineStoreBytes);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Maps maps;
    FuzzedDataProvider in(data, size);
    const Mode& mode = kModes[in.ConsumeIntegralInRange<size_t>(0, std::size(kModes) - 1)];

    auto session = std::make_shared<kr4v::ScanSession>();
    kr4v::ScanSession& s = *session;
    s.scanMode = mode.mode;
    s.sampleBits = mode.sampleBits;
    s.wideSamples = mode.sampleBits == 16 ? 1 : 0;
    s.outputPixels = in.ConsumeIntegral<uint16_t>();
    s.rawLinePixels = in.ConsumeIntegral<uint16_t>();
    // Row bytes follow the output pixels as SetParameters computes them; the
    // caller's row holds exactly that many.
    s.rowBytes = uint32_t{s.outputPixels} * mode.bytesPerPixelTimes8 / 8;
    const auto rows = in.ConsumeIntegralInRange<uint16_t>(0, 4);
    s.outputLines = rows;
    s.rawLineCount = rows;
    s.lineArtThreshold = in.ConsumeIntegral<uint16_t>();
    if (in.ConsumeBool()) {
        s.channelPosRed = 2;
        s.channelPosBlue = 0;
    }
    std::vector<uint16_t> gamma;
    if (mode.gammaEntries != 0 && in.ConsumeBool()) {
        gamma.resize(3 * size_t{mode.gammaEntries});
        const auto seed = in.ConsumeIntegral<uint16_t>();
        for (size_t i = 0; i < gamma.size(); ++i) gamma[i] = static_cast<uint16_t>(i * 2654435761u + seed);
        s.gammaTable = gamma.data();
    }
    s.pixelMapRed = maps.sets[0].data();
    s.pixelMapGreen = maps.sets[1].data();
    s.pixelMapBlue = maps.sets[2].data();
    kr4v::layOutLineStore(s, store());
    if (mode.sampleBits == 16) {
        if (!kr4v::allocateReferences(s)) return 0;
        const auto white = in.ConsumeIntegral<uint16_t>();
        const auto black = in.ConsumeIntegral<uint16_t>();
        std::fill_n(s.whiteRefGreen.get(), 64, white);
        std::fill_n(s.blackRefGreen.get(), 64, black);
        std::fill_n(s.whiteRefRed.get(), 64, black);
        std::fill_n(s.blackRefBlue.get(), 64, white);
    }

    // The raw lines: one byte everywhere, then the rest of the input at the
    // start of each ring.
    const std::vector<uint8_t> line = in.ConsumeRemainingBytes<uint8_t>();
    std::memset(s.lineStore.get(), line.empty() ? 0x80 : line[0], kr4v::kLineStoreBytes);
    for (uint8_t* slot : {s.planeSlotsRed[0], s.planeSlotsGreen[0], s.planeSlotsBlue[0]}) {
        if (!line.empty()) std::memcpy(slot, line.data(), std::min<size_t>(line.size(), kr4v::kSlotStride8));
    }
    for (uint32_t r = 0; r < rows; ++r) {
        for (auto* ring : {&s.slotFreeRed, &s.slotFreeGreen, &s.slotFreeBlue})
            kr4v::setSlotState((*ring)[kr4v::slotOfRow(r)], kr4v::kSlotHoldsLine);
    }
    // No reader: a row past the parked ones is given up at once.
    s.readerActive.store(0);

    for (uint32_t r = 0; r <= rows; ++r) {
        std::vector<uint8_t> row(s.rowBytes);
        if (mode.convert(s, row.data()) == 0) break;
    }
    return 0;
}
