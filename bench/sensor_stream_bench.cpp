// The virtual scanner's sensor stream on its own: a whole-width 600-dpi
// colour window of the glass read through the device port in the read ring's
// 61440-byte reads, sampled by the sensor model (chart or page document, 8-
// or 16-bit samples) or served from a replayed band (replay=256), which is
// what driver benchmarks read.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "emulator/virtual_scanner.h"
#include "stream_reads.h"

namespace {

using namespace kr4v::virt;
using namespace kr4v::bench;
namespace platform = kr4v::platform;

void sensorStream(benchmark::State& state, const std::string& options, uint32_t sampleBytes) {
    const int id = VirtualScanner::attach("firmware=1," + options);
    const platform::Handle handle = openVirtualPipe(id);
    // The registers a calibrated scan would send: white near 230 in 8 bits.
    sendFrame(handle, {command::kAfe, 1, 36, 24, 36, 24, 38, 30});
    const Frame exposure{command::kExposure, 1, 4, 0, 241, 0, 4, 0, 221, 0, 4, 0, 251, 0};
    sendFrame(handle, exposure);
    const uint64_t streamBytes = uint64_t{kStreamRows} * 3 * kStreamSamples * sampleBytes;
    readStream(state, handle, kStreamReadBytes, streamBytes, [&] { restartStream(handle, sampleBytes); });
    platform::closeHandle(handle);
    VirtualScanner::detach(id);
}

void BM_SensorStreamChart8(benchmark::State& state) { sensorStream(state, "document=chart", 1); }
void BM_SensorStreamPage8(benchmark::State& state) { sensorStream(state, "document=page", 1); }
void BM_SensorStreamChart16(benchmark::State& state) { sensorStream(state, "document=chart", 2); }
void BM_ReplayStreamPage8(benchmark::State& state) { sensorStream(state, "document=page,replay=256", 1); }
void BM_ReplayStreamPage16(benchmark::State& state) { sensorStream(state, "document=page,replay=256", 2); }

BENCHMARK(BM_SensorStreamChart8);
BENCHMARK(BM_SensorStreamPage8);
BENCHMARK(BM_SensorStreamChart16);
BENCHMARK(BM_ReplayStreamPage8);
BENCHMARK(BM_ReplayStreamPage16);

}  // namespace
