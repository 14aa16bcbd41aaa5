// Shading arithmetic of one scan: per colour, 5120 positions of trimmed
// means over 40 reference lines and a 256-entry map each (8-bit), or two
// 16-bit references each.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "calibration/trimmed_means.h"
#include "imaging/pixel_maps.h"
#include "imaging/shading16.h"
#include "imaging/shading8.h"

namespace {

// Positions across one colour line; each gets its own level and its own 256-byte map.
constexpr uint32_t kPositions = 5120;
constexpr uint16_t kLines = 40;

// Lays the block out line by line, so position m of line l sits at l x kPositions + m. Values run
// from base to base + 22: base 200 gives 200..222, which stays inside uint8_t.
std::vector<uint8_t> referenceBlock(uint8_t base) {
    std::vector<uint8_t> block(size_t{kPositions} * kLines);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(base + (i * 7919) % 23);
    return block;
}

// Argument: 0 as StartScan does it (all positions' trimmed means at once,
// shared level maps in a bank), 1 one position at a time into maps of its
// own (the former way).
void BM_BlackShadedMapsOneColour(benchmark::State& state) {
    const std::vector<uint8_t> white = referenceBlock(200), dark = referenceBlock(8);
    // maps holds one 256-byte map per position for the argument 1 path; bank backs the shared map
    // set of the argument 0 path.
    std::vector<uint8_t> maps(size_t{kPositions} * 256), bank(kr4v::kMapBankBytes);
    kr4v::PixelMapSet set{};
    kr4v::attachMapBank(set, bank.data());
    // The inner lambda reads sample (line l, position m) and holds the block by reference, so
    // white and dark must live as long as it is used.
    const auto sampleOf = [](const std::vector<uint8_t>& block) {
        return [&block](uint32_t l, uint32_t m) { return block[size_t{l} * kPositions + m]; };
    };
    for (auto _ : state) {
        if (state.range(0) == 0) {
            std::vector<uint8_t> whiteLevels(kPositions), darkLevels(kPositions);
            // Both paths pass the same bounds, 35 and 65, so they trim the same samples and
            // compare only the way the work is done.
            kr4v::trimmedMeansOfPositions<uint8_t>(kLines, kPositions, 35, 65, sampleOf(white), whiteLevels.data());
            kr4v::trimmedMeansOfPositions<uint8_t>(kLines, kPositions, 35, 65, sampleOf(dark), darkLevels.data());
            // The dark references become one black level for the whole colour: the sum of the 5120
            // levels divided by 5120, truncated.
            uint64_t darkSum = 0;
            for (uint8_t level : darkLevels) darkSum += level;
            kr4v::assignBlackShadedMaps(set, whiteLevels, static_cast<uint32_t>(darkSum / kPositions));
            benchmark::DoNotOptimize(bank.data());
            // The argument 0 path ends here, so the per-position code below runs only for argument
            // 1.
            continue;
        }
        uint64_t darkSum = 0;
        std::vector<uint32_t> whiteLevels(kPositions);
        for (uint32_t m = 0; m < kPositions; ++m) {
            // Stepping by kPositions through kLines samples reads down one position's column of
            // the line-major block.
            whiteLevels[m] = kr4v::trimmedMean(white.data() + m, kPositions, kLines, 35, 65);
            darkSum += kr4v::trimmedMean(dark.data() + m, kPositions, kLines, 35, 65);
        }
        const auto black = static_cast<uint32_t>(darkSum / kPositions);
        for (uint32_t m = 0; m < kPositions; ++m)
            kr4v::buildBlackShadedMap(maps.data() + size_t{m} * 256, whiteLevels[m], black);
        benchmark::DoNotOptimize(maps.data());
    }
    // One item is one position, so the reported rate is positions per second for either argument.
    state.SetItemsProcessed(state.iterations() * kPositions);
}
// The argument is named "former", so argument 1 stands for the one-position-at-a-time way.
BENCHMARK(BM_BlackShadedMapsOneColour)->ArgName("former")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FactorMapsOneColour(benchmark::State& state) {
    const std::vector<uint8_t> white = referenceBlock(200);
    // The same maps are rewritten on every iteration, so no allocation is timed.
    std::vector<uint8_t> maps(size_t{kPositions} * 256);
    for (auto _ : state) {
        for (uint32_t m = 0; m < kPositions; ++m)
            kr4v::buildFactorMap(maps.data() + size_t{m} * 256,
                                 kr4v::trimmedMean(white.data() + m, kPositions, kLines, 20, 80), 100);
        benchmark::DoNotOptimize(maps.data());
    }
    state.SetItemsProcessed(state.iterations() * kPositions);
}
BENCHMARK(BM_FactorMapsOneColour)->Unit(benchmark::kMillisecond);

void BM_References16OneColour(benchmark::State& state) {
    std::vector<uint16_t> white(size_t{kPositions} * kLines), dark(white.size());
    for (size_t i = 0; i < white.size(); ++i) {
        // White runs from 50000 to 53999 and dark from 2000 to 2599, both inside uint16_t.
        white[i] = static_cast<uint16_t>(50000 + (i * 7919) % 4000);
        dark[i] = static_cast<uint16_t>(2000 + (i * 104729) % 600);
    }
    std::vector<uint16_t> whiteRef(kPositions), blackRef(kPositions);
    for (auto _ : state) {
        for (uint32_t m = 0; m < kPositions; ++m) {
            // Each reference reads one position's column of 40 samples, kPositions apart.
            whiteRef[m] = kr4v::whiteReference(white.data() + m, kPositions, kLines);
            blackRef[m] = kr4v::blackReference(dark.data() + m, kPositions, kLines);
        }
        benchmark::DoNotOptimize(whiteRef.data());
        benchmark::DoNotOptimize(blackRef.data());
    }
    state.SetItemsProcessed(state.iterations() * kPositions);
}
BENCHMARK(BM_References16OneColour)->Unit(benchmark::kMillisecond);

}  // namespace
