// StartScan's own work: the calling thread's CPU time inside StartScan
// (manual time), so that the waits for the device (the ready poll, the
// pauses before stop blocks, reads in flight) are left out. What remains is
// the scan's buffers, the shading captures' handling and arithmetic (maps of
// 8-bit scans, references of 16-bit scans), window planning and the reader's
// start, plus what the virtual scanner does on this thread to serve the
// captures (its lines are made as they are read), which makes the figure an
// upper bound. Calibration ran once when the scanner was opened; a scan that
// needs none is the usual case. `wall_ms` is StartScan's wall time.

#include <benchmark/benchmark.h>

#include <ctime>

#include "bench/open_virtual_scanner.h"
#include "kr4vspi/kr4vspi.h"

namespace {

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double wallSeconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

bool setWholeGlass(uint16_t scanMode) {
    ScanParameters p = kr4v::bench::wholeGlass600(scanMode);
    return SetParameters(&p) == 1;
}

// Argument: the scan mode.
void BM_StartScanHostWork(benchmark::State& state) {
    const auto scanMode = static_cast<uint16_t>(state.range(0));
    const kr4v::bench::OpenVirtualScanner scanner(state, "name=startbench,document=page");
    if (!scanner.opened()) return;
    // The first scan of a connection calibrates.
    StatusRecord stop{};
    StartScanRecord start{0, nullptr};
    if (!setWholeGlass(scanMode) || StartScan(&start) != 1) state.SkipWithError("the first scan did not start");
    StopScan(&stop);
    double wall = 0;
    for (auto _ : state) {
        if (!setWholeGlass(scanMode)) {
            state.SkipWithError("SetParameters failed");
            break;
        }
        const double cpuBefore = threadCpuSeconds();
        const double wallBefore = wallSeconds();
        const int32_t started = StartScan(&start);
        state.SetIterationTime(threadCpuSeconds() - cpuBefore);
        wall += wallSeconds() - wallBefore;
        StopScan(&stop);
        if (started != 1) {
            state.SkipWithError("the scan did not start");
            break;
        }
    }
    state.counters["wall_ms"] = benchmark::Counter(wall * 1e3 / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_StartScanHostWork)
    ->ArgName("mode")
    ->Arg(0)
    ->Arg(2)
    ->Arg(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace
