// Cost of the virtual scanner's data side: a full-width colour stream taken
// through the device port in the read ring's 61440-byte reads, from the
// pattern (the pipe's own cost) or from the sensor (the page scan's cost).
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
using kr4v::platform::AsyncRead;

constexpr uint32_t kSamples = 5120;
constexpr uint32_t kRowsPerWindow = 3000;
constexpr uint32_t kReadBytes = 61440;

bool sendCommand(kr4v::platform::Handle handle, const std::array<uint8_t, kFrameBytes>& request) {
    std::array<uint8_t, kFrameBytes> response{};
    uint32_t returned = 0;
    return kr4v::platform::deviceControl(handle, kSubChannelCodes[0].write, request.data(), kFrameBytes, nullptr, 0,
                                         &returned) &&
           kr4v::platform::deviceControl(handle, kSubChannelCodes[0].read, nullptr, 0, response.data(), kFrameBytes,
                                         &returned) &&
           response[0] == kStatusAccepted;
}

// An 8-bit, three-plane, 600-dpi image scan of kRowsPerWindow rows at the glass.
std::array<uint8_t, kFrameBytes> windowRequest() {
    std::array<uint8_t, kFrameBytes> r{};
    const auto put = [&r](size_t at, uint16_t v) {
        r[at] = uint8_t(v);
        r[at + 1] = uint8_t(v >> 8);
    };
    r[0] = command::kScanWindow;
    r[1] = 1;
    put(2, 80);
    put(4, kRowsPerWindow);
    put(8, kSamples);
    r[10] = 0x84;
    put(12, 600);
    put(14, kSamples * 3 / 64);
    put(16, kSamples);
    put(18, kRowsPerWindow);
    put(22, 600);
    put(24, 16);
    return r;
}

void streamRead(benchmark::State& state, const std::string& options) {
    std::string text = "firmware=1,";
    text.append(options);
    const int id = VirtualScanner::attach(text);
    const kr4v::platform::Handle handle = kr4v::bench::openVirtualPipe(id);
    const uint64_t streamBytes = uint64_t(kRowsPerWindow) * 3 * kSamples;
    kr4v::bench::readStream(state, handle, kReadBytes, streamBytes, [&] {
        sendCommand(handle, windowRequest());
        sendCommand(handle, {command::kStartScan, 1});
        sendCommand(handle, {command::kStartData, 1});
    });
    kr4v::platform::closeHandle(handle);
    VirtualScanner::detach(id);
}

void BM_StreamPattern(benchmark::State& state) { streamRead(state, "pattern=1"); }
void BM_StreamSensor(benchmark::State& state) { streamRead(state, "pattern=0"); }

BENCHMARK(BM_StreamPattern);
BENCHMARK(BM_StreamSensor);

}  // namespace
