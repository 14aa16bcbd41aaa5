// Cost of the virtual scanner's data side: a full-width colour stream taken
// through the device port in the read ring's 61440-byte reads, from the
// pattern (the pipe's own cost) or from the sensor (the page scan's cost).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "emulator/virtual_scanner.h"
#include "stream_reads.h"

namespace {

using namespace kr4v::virt;
using namespace kr4v::bench;

void streamRead(benchmark::State& state, const std::string& options) {
    std::string text = "firmware=1,";
    text.append(options);
    const int id = VirtualScanner::attach(text);
    const kr4v::platform::Handle handle = openVirtualPipe(id);
    const uint64_t streamBytes = uint64_t(kStreamRows) * 3 * kStreamSamples;
    readStream(state, handle, kStreamReadBytes, streamBytes, [&] { restartStream(handle, 1); });
    kr4v::platform::closeHandle(handle);
    VirtualScanner::detach(id);
}

void BM_StreamPattern(benchmark::State& state) { streamRead(state, "pattern=1"); }
void BM_StreamSensor(benchmark::State& state) { streamRead(state, "pattern=0"); }

BENCHMARK(BM_StreamPattern);
BENCHMARK(BM_StreamSensor);

}  // namespace
