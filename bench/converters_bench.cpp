// Row converters on 5120-pixel rows, in pixels per second. Every row comes
// from the next of the 200 slots (as in a scan), filled with page-like,
// random or ramp lines, and is corrected through shading maps of a sensor's
// spread of white levels. Each row reports `x_memcpy`: its CPU time per row
// over that of a plain copy of the converter's output bytes, timed in the
// same run just before it. The map layouts compared: the shared level maps StartScan
// builds (0), and every position with a map of its own, the maps 256 bytes
// apart (1) or padded to 320 bytes (2).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <cmath>
#include <cstring>
#include <vector>

#include "bench/bench_scan_state.h"
#include "imaging/color24_converter.h"
#include "imaging/color48_converter.h"
#include "imaging/gray_converter.h"
#include "imaging/line_art_converter.h"
#include "imaging/line_slots.h"
#include "imaging/shading8.h"

namespace kr4v::bench {
namespace {

enum class Lines { Page, Random, Ramp };

uint32_t mix(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    return x ^ (x >> 16);
}

// Raw sample of colour c at pixel i of row r. A page: paper near 220 with a
// little noise, text bands whose strokes read near 30, a margin of paper.
uint8_t rawSample(Lines kind, uint32_t c, uint32_t i, uint32_t r) {
    const uint32_t h = mix(i * 2654435761U + r * 40503U + c * 977U);
    switch (kind) {
        case Lines::Random: return static_cast<uint8_t>(h);
        case Lines::Ramp: return static_cast<uint8_t>(i * 256 / kRowPixels);
        case Lines::Page: break;
    }
    const bool margin = i < 590 || i >= kRowPixels - 590;
    const bool textBand = r % 48 < 14;
    const bool stroke = !margin && textBand && mix((i / 7) * 131U + (r / 2) * 7919U) % 100 < 22;
    const uint32_t paper = 221 - 3 * c + h % 5;
    return static_cast<uint8_t>(stroke ? 28 + h % 9 : paper);
}

void fillSlots(ScanSession& s, Lines kind) {
    const bool wide = s.sampleBits == 16;
    for (uint32_t slot = 0; slot < kSlotsPerColour; ++slot) {
        for (uint32_t c = 0; c < 3; ++c) {
            uint8_t* line = isColourMode(s.scanMode)
                                ? std::array{s.planeSlotsRed, s.planeSlotsGreen, s.planeSlotsBlue}[c][slot]
                                : s.lineStore.get() + slot * (wide ? 2u : 1u) * s.rawLinePixels;
            for (uint32_t i = 0; i < kRowPixels; ++i) {
                const uint8_t v = rawSample(kind, c, i, slot);
                if (wide) {
                    line[2 * i] = static_cast<uint8_t>(mix(i + slot));
                    line[2 * i + 1] = v;
                } else {
                    line[i] = v;
                }
            }
            if (!isColourMode(s.scanMode)) break;
        }
    }
}

// White levels of a sensor's positions: a smooth ripple of +-8 % and a
// scatter of +-3 % about 232.
std::vector<uint8_t> whiteLevels(uint32_t c) {
    std::vector<uint8_t> levels(kMapPixels);
    for (uint32_t m = 0; m < kMapPixels; ++m) {
        const double response = 1 + 0.08 * std::sin(m / 300.0 + c) + 0.03 * ((mix(m * 3 + c) % 2001) / 1000.0 - 1);
        levels[m] = static_cast<uint8_t>(std::min(255.0, 232 * response));
    }
    return levels;
}

// Maps in the chosen layout, black-shaded against black level 18.
struct ShadingMaps {
    explicit ShadingMaps(int layout) {
        const size_t stride = layout == 2 ? 320 : kMapBytes;
        storage.resize(layout == 0 ? 3 * kMapBankBytes : 3 * kMapPixels * stride);
        for (size_t c = 0; c < 3; ++c) {
            if (layout == 0) {
                attachMapBank(sets[c], storage.data() + c * kMapBankBytes);
            } else {
                for (size_t m = 0; m < kMapPixels; ++m) sets[c][m] = storage.data() + (c * kMapPixels + m) * stride;
            }
            assignBlackShadedMaps(sets[c], whiteLevels(static_cast<uint32_t>(c)), 18);
        }
    }
    std::vector<uint8_t> storage;
    PixelMapSet sets[3]{};
};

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

// This thread's CPU time in nanoseconds: the ratios are taken from CPU
// time, so that other work on the machine does not enter them.
double threadNanoseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// Nanoseconds of one copy of `bytes`: the median of 15 rounds of 2000.
double copyNanoseconds(size_t bytes) {
    std::vector<uint8_t> from(bytes, 0x5A), to(bytes);
    std::vector<double> rounds;
    for (int round = 0; round < 15; ++round) {
        const double start = threadNanoseconds();
        for (int k = 0; k < 2000; ++k) {
            std::memcpy(to.data(), from.data(), bytes);
            benchmark::ClobberMemory();
        }
        rounds.push_back((threadNanoseconds() - start) / 2000);
    }
    std::nth_element(rounds.begin(), rounds.begin() + 7, rounds.end());
    return rounds[7];
}

// Arguments: lines (0 page, 1 random, 2 ramp), gamma (0/1), map layout.
void convertRows(benchmark::State& state, uint16_t mode, RowConverter convert) {
    const auto kind = static_cast<Lines>(state.range(0));
    const bool withGamma = state.range(1) != 0;
    const auto scan = prepareScanState(mode, kRowPixels, 60000);
    ScanSession& s = **scan;
    const ShadingMaps maps(static_cast<int>(state.range(2)));
    s.pixelMapRed = maps.sets[0].data();
    s.pixelMapGreen = maps.sets[1].data();
    s.pixelMapBlue = maps.sets[2].data();
    fillSlots(s, kind);
    const std::vector<uint16_t> gamma = gammaFor(mode);
    s.gammaTable = withGamma ? gamma.data() : nullptr;
    std::vector<uint8_t> row(s.rowBytes);
    const double copy = copyNanoseconds(s.rowBytes);
    const double start = threadNanoseconds();
    for (auto _ : state) {
        if (s.rowsConverted == 60000) s.rowsConverted = 0;
        const uint32_t slot = slotOfRow(s.rowsConverted);
        s.slotFreeRed[slot].store(kSlotHoldsLine, std::memory_order_release);
        s.slotFreeGreen[slot].store(kSlotHoldsLine, std::memory_order_release);
        s.slotFreeBlue[slot].store(kSlotHoldsLine, std::memory_order_release);
        benchmark::DoNotOptimize(convert(s, row.data()));
        benchmark::ClobberMemory();
    }
    const double took = threadNanoseconds() - start;
    state.SetItemsProcessed(state.iterations() * int64_t{kRowPixels});
    state.SetBytesProcessed(state.iterations() * int64_t{s.rowBytes});
    state.counters["x_memcpy"] = took / static_cast<double>(state.iterations()) / copy;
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

// The least any 8-bit converter can do: one lookup in one 256-byte table
// per output byte, over the same page-like rows of every
// slot. Its `x_memcpy` is the floor under the converters' ratios: their
// shading alone is a lookup per sample, in a map chosen by the position.
void BM_OneLookupPerByte(benchmark::State& state) {
    const auto scan = prepareScanState(1, kRowPixels, 60000);
    ScanSession& s = **scan;
    fillSlots(s, Lines::Page);
    std::array<uint8_t, 256> table{};
    for (uint32_t v = 0; v < 256; ++v) table[v] = static_cast<uint8_t>(255 - v);
    std::vector<uint8_t> row(kRowPixels);
    const double copy = copyNanoseconds(row.size());
    uint32_t slot = 0;
    const double start = threadNanoseconds();
    for (auto _ : state) {
        const uint8_t* line = s.lineStore.get() + slot * s.rawLinePixels;
        slot = slot + 1 == kSlotsPerColour ? 0 : slot + 1;
        for (uint32_t i = 0; i < kRowPixels; ++i) row[i] = table[line[i]];
        benchmark::ClobberMemory();
    }
    const double took = threadNanoseconds() - start;
    state.SetBytesProcessed(state.iterations() * int64_t{kRowPixels});
    state.counters["x_memcpy"] = took / static_cast<double>(state.iterations()) / copy;
}
BENCHMARK(BM_OneLookupPerByte);

void BM_LineArt(benchmark::State& state) { convertRows(state, 0, lineArtConverter); }
void BM_Gray8(benchmark::State& state) { convertRows(state, 1, grayConverter); }
void BM_Color24(benchmark::State& state) { convertRows(state, 2, color24Converter); }
void BM_Gray16(benchmark::State& state) { convertRows(state, 9, grayConverter); }
void BM_Color48(benchmark::State& state) { convertRows(state, 10, color48Converter); }

// Every kind of line, with and without gamma, in the layouts given.
void eightBitRows(benchmark::internal::Benchmark* b, std::initializer_list<int64_t> layouts, bool gammaToo) {
    b->ArgNames({"lines", "gamma", "maps"});
    for (int64_t layout : layouts)
        for (int64_t gamma = 0; gamma <= (gammaToo ? 1 : 0); ++gamma)
            for (int64_t lines = 0; lines < 3; ++lines) b->Args({lines, gamma, layout});
}

BENCHMARK(BM_LineArt)->Apply([](auto* b) { eightBitRows(b, {0, 1}, false); });
BENCHMARK(BM_Gray8)->Apply([](auto* b) { eightBitRows(b, {0, 1, 2}, true); });
BENCHMARK(BM_Color24)->Apply([](auto* b) { eightBitRows(b, {0, 1, 2}, true); });
BENCHMARK(BM_Gray16)->Apply([](auto* b) { eightBitRows(b, {0}, true); });
BENCHMARK(BM_Color48)->Apply([](auto* b) { eightBitRows(b, {0}, true); });

}  // namespace
}  // namespace kr4v::bench
