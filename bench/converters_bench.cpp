// Row converters on 5120-pixel rows, in pixels per second, each beside a
// plain copy of the same number of output bytes made in the same run. The
// row is parked in slot 0 before every call, so the slot hand-off is part of
// what is measured.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/bench_scan_state.h"
#include "imaging/color24_converter.h"
#include "imaging/color48_converter.h"
#include "imaging/gray_converter.h"
#include "imaging/line_art_converter.h"

namespace kr4v::bench {
namespace {

// Raw lines with every sample value in use.
void fillRawLines(ScanSession& s) {
    uint8_t* store = s.lineStore.get();
    for (uint32_t i = 0; i < kLineStoreBytes; ++i) store[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
}

// A gamma table of the mode's size with a curve in it.
std::vector<uint16_t> gammaFor(uint16_t mode) {
    const uint32_t section = isWideMode(mode) ? 65536 : 4096;
    std::vector<uint16_t> gamma(3 * section);
    for (uint32_t i = 0; i < gamma.size(); ++i) {
        const uint32_t x = i % section;
        gamma[i] = static_cast<uint16_t>(isWideMode(mode) ? 65535 - x : (x * x / section) >> 4);
    }
    return gamma;
}

void convertRows(benchmark::State& state, uint16_t mode, RowConverter convert, bool withGamma) {
    const auto scan = prepareScanState(mode, kRowPixels, 60000);
    ScanSession& s = **scan;
    fillRawLines(s);
    const std::vector<uint16_t> gamma = gammaFor(mode);
    s.gammaTable = withGamma ? gamma.data() : nullptr;
    std::vector<uint8_t> row(s.rowBytes);
    for (auto _ : state) {
        s.rowsConverted = 0;
        setSlotState(s.slotFreeRed[0], kSlotHoldsLine);
        if (isColourMode(mode)) {
            setSlotState(s.slotFreeGreen[0], kSlotHoldsLine);
            setSlotState(s.slotFreeBlue[0], kSlotHoldsLine);
        }
        benchmark::DoNotOptimize(convert(s, row.data()));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t{kRowPixels});
    state.SetBytesProcessed(state.iterations() * int64_t{s.rowBytes});
}

// The copy a converter is compared with: the same output bytes per row.
void BM_CopyOutputRow(benchmark::State& state) {
    const auto bytes = static_cast<size_t>(state.range(0));
    std::vector<uint8_t> from(bytes, 0x5A), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t{kRowPixels});
    state.SetBytesProcessed(state.iterations() * int64_t(bytes));
}
BENCHMARK(BM_CopyOutputRow)
    ->ArgName("bytes")
    ->Arg(kRowPixels / 8)
    ->Arg(kRowPixels)
    ->Arg(2 * kRowPixels)
    ->Arg(3 * kRowPixels)
    ->Arg(6 * kRowPixels);

void BM_LineArt(benchmark::State& state) { convertRows(state, 0, lineArtConverter, false); }
void BM_Gray8(benchmark::State& state) { convertRows(state, 1, grayConverter, state.range(0)); }
void BM_Color24(benchmark::State& state) { convertRows(state, 2, color24Converter, state.range(0)); }
void BM_Gray16(benchmark::State& state) { convertRows(state, 9, grayConverter, state.range(0)); }
void BM_Color48(benchmark::State& state) { convertRows(state, 10, color48Converter, state.range(0)); }

BENCHMARK(BM_LineArt);
BENCHMARK(BM_Gray8)->ArgName("gamma")->Arg(0)->Arg(1);
BENCHMARK(BM_Color24)->ArgName("gamma")->Arg(0)->Arg(1);
BENCHMARK(BM_Gray16)->ArgName("gamma")->Arg(0)->Arg(1);
BENCHMARK(BM_Color48)->ArgName("gamma")->Arg(0)->Arg(1);

}  // namespace
}  // namespace kr4v::bench
