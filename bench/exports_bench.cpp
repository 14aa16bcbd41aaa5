// Raw scanner input through the exports: StartScan, ReadScannedData of
// every row of the whole glass at 600 dpi, StopScan, on a virtual scanner
// that replays the first rows of its page document (option replay), so that
// what is measured is the driver. Bytes per second count the raw samples the
// scanner sends (one byte per sample, two at 16 bits; line art reads 8-bit
// grey). Only the reading is timed; SetParameters, StartScan (calibration,
// shading and its waits) and StopScan are not.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/open_virtual_scanner.h"
#include "kr4vspi/kr4vspi.h"

namespace {

constexpr uint16_t kRowsPerRead = 64;

// A gamma table of the mode's size: a gentle curve, so every entry differs.
std::vector<uint16_t> callerGamma(bool wide) {
    const uint32_t section = wide ? 65536 : 4096;
    std::vector<uint16_t> gamma(3 * section);
    for (uint32_t i = 0; i < gamma.size(); ++i) {
        const uint64_t x = i % section;
        gamma[i] = static_cast<uint16_t>(wide ? x * (2 * section - x) / (2 * section) * 2
                                              : (x * (2 * section - x) / section) >> 4 & 0xFF);
    }
    return gamma;
}

// Arguments: mode (0, 1, 2, 9, 10), gamma (0 none, 1 the caller's table).
void BM_ScanThroughExports(benchmark::State& state) {
    const auto scanMode = static_cast<uint16_t>(state.range(0));
    const bool withGamma = state.range(1) != 0;
    const bool wide = scanMode == 9 || scanMode == 10;
    const uint32_t samplesPerPixel = scanMode == 2 || scanMode == 10 ? 3 : 1;
    const kr4v::bench::OpenVirtualScanner scanner(state, "name=exportsbench,document=page,replay=256");
    if (!scanner.opened()) return;
    // The service entry lets a scan go without any gamma table.
    if (!withGamma) TestEntry(1, nullptr);
    const std::vector<uint16_t> gamma = callerGamma(wide);
    uint64_t rawBytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ScanParameters p = kr4v::bench::wholeGlass600(scanMode);
        p.gammaTable = withGamma && scanMode != 0 ? gamma.data() : nullptr;
        ParameterReport report{};
        StartScanRecord start{0, nullptr};
        if (SetParameters(&p) != 1 || GetParameters(&report) != 1 || StartScan(&start) != 1) {
            state.SkipWithError("the scan did not start");
            break;
        }
        std::vector<uint8_t> rows(size_t{report.rowBytes} * kRowsPerRead);
        const uint32_t pixels = scanMode == 0 ? report.rowBytes * 8 : report.rowBytes / (samplesPerPixel * (wide ? 2 : 1));
        state.ResumeTiming();
        uint32_t done = 0;
        uint16_t status = statusOk;
        while (done < report.outputLines && status == statusOk) {
            ReadDataRecord read{0, 0, kRowsPerRead, 0, rows.data()};
            ReadScannedData(&read);
            status = read.status;
            done += read.rowsDelivered;
        }
        state.PauseTiming();
        StatusRecord stop{};
        StopScan(&stop);
        if (done != report.outputLines) {
            state.SkipWithError("the scan ended early");
            break;
        }
        rawBytes += uint64_t{done} * pixels * samplesPerPixel * (wide ? 2 : 1);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(rawBytes));
}

BENCHMARK(BM_ScanThroughExports)
    ->ArgNames({"mode", "gamma"})
    ->ArgsProduct({{0, 1, 2, 9, 10}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace
