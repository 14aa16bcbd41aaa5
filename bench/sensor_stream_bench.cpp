// The virtual scanner's sensor stream on its own: a whole-width 600-dpi
// colour window of the glass read through the device port in the read ring's
// 61440-byte reads, sampled by the sensor model (chart or page document, 8-
// or 16-bit samples) or served from a replayed band (replay=256), which is
// what driver benchmarks read.
#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

#include "emulator/virtual_scanner.h"
#include "emulator/wire_format.h"
#include "platform/device_port.h"
#include "stream_reads.h"

namespace {

using namespace kr4v::virt;
namespace platform = kr4v::platform;

constexpr uint32_t kSamples = 5120;
constexpr uint32_t kRows = 3000;
constexpr uint32_t kReadBytes = 61440;

using Frame = std::array<uint8_t, kFrameBytes>;

bool command(platform::Handle handle, const Frame& request) {
    Frame response{};
    uint32_t returned = 0;
    return platform::deviceControl(handle, kSubChannelCodes[0].write, request.data(), kFrameBytes, nullptr, 0,
                                   &returned) &&
           platform::deviceControl(handle, kSubChannelCodes[0].read, nullptr, 0, response.data(), kFrameBytes,
                                   &returned) &&
           response[0] == kStatusAccepted;
}

// A three-plane image scan of kRows rows from the glass origin, 8- or 16-bit.
Frame scanWindow(uint32_t sampleBytes) {
    Frame r{};
    const auto put = [&r](size_t at, uint32_t v) {
        r[at] = uint8_t(v);
        r[at + 1] = uint8_t(v >> 8);
    };
    const uint32_t lineBytes = kSamples * sampleBytes;
    r[0] = command::kScanWindow;
    r[1] = 1;
    put(2, 80);
    put(4, kRows);
    put(8, kSamples);
    r[10] = sampleBytes == 2 ? 0xA4 : 0x84;
    put(12, 600);
    put(14, lineBytes * 3 / 64);
    put(16, lineBytes);
    put(18, kRows);
    put(22, 600);
    put(24, 16);
    return r;
}

void sensorStream(benchmark::State& state, const std::string& options, uint32_t sampleBytes) {
    const int id = VirtualScanner::attach("firmware=1," + options);
    const platform::Handle handle = kr4v::bench::openVirtualPipe(id);
    // The registers a calibrated scan would send: white near 230 in 8 bits.
    command(handle, {command::kAfe, 1, 36, 24, 36, 24, 38, 30});
    const Frame exposure{command::kExposure, 1, 4, 0, 241, 0, 4, 0, 221, 0, 4, 0, 251, 0};
    command(handle, exposure);
    const uint64_t streamBytes = uint64_t{kRows} * 3 * kSamples * sampleBytes;
    kr4v::bench::readStream(state, handle, kReadBytes, streamBytes, [&] {
        command(handle, scanWindow(sampleBytes));
        command(handle, {command::kStartScan, 1});
        command(handle, {command::kStartData, 1});
    });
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
