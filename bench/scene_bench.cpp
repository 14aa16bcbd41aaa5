// Cost of the virtual scanner's sensor: one full-width line of samples, as
// the data side asks for it line after line during a page scan.
#include <benchmark/benchmark.h>

#include <numeric>
#include <vector>

#include "emulator/scene.h"

namespace {

using kr4v::virt::Geometry;
using kr4v::virt::Light;
using kr4v::virt::LineRequest;
using kr4v::virt::Scene;
using kr4v::virt::SceneOptions;

// Samples one 5120-position line per iteration from a scene with default options, at a fixed
// exposure and gain, in the given light and sample width.
void sampleLines(benchmark::State& state, Light light, bool sixteenBit) {
    const Scene scene{SceneOptions{}};
    std::vector<uint16_t> pixels(5120);
    // Sensor positions 0 to 5119 in order, so each request covers one contiguous full-width line.
    std::iota(pixels.begin(), pixels.end(), uint16_t{0});
    std::vector<uint16_t> out(pixels.size());
    LineRequest request;
    request.exposure = 220;
    request.afeGain = 24;
    request.light = light;
    request.sensorPixels = pixels.data();
    request.count = static_cast<uint32_t>(pixels.size());
    request.sixteenBit = sixteenBit;
    uint64_t line = 0;
    for (auto _ : state) {
        request.colour = static_cast<int>(line % 3);
        request.line600 = Geometry::kGlassOriginLine + static_cast<double>(line % Geometry::kGlassLengthLines);
        // Each request gets a new serial, which then counts up.
        request.serial = line++;
        scene.sampleLine(request, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    // Items are sensor samples: 5120 per line sampled.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pixels.size()));
}

// LED light for the chart lines, the transparency lamp for film, and no light for dark lines.
void BM_SceneChartLine8(benchmark::State& state) { sampleLines(state, Light::Leds, false); }
void BM_SceneChartLine16(benchmark::State& state) { sampleLines(state, Light::Leds, true); }
void BM_SceneFilmLine8(benchmark::State& state) { sampleLines(state, Light::TransparencyLamp, false); }
void BM_SceneDarkLine8(benchmark::State& state) { sampleLines(state, Light::Off, false); }

BENCHMARK(BM_SceneChartLine8);
BENCHMARK(BM_SceneChartLine16);
BENCHMARK(BM_SceneFilmLine8);
BENCHMARK(BM_SceneDarkLine8);

}  // namespace
