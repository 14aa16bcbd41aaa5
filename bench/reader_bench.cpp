// A whole scan through the image data path: the reader thread pulling an
// unpaced pattern stream from the virtual scanner through the read ring into
// the line slots, and the front end's thread converting every row, in rows
// per second of 5120 pixels.

#include <benchmark/benchmark.h>

#include <string>
#include <thread>
#include <vector>

#include "bench/bench_scan_state.h"
#include "bench/virtual_scanner_pipe.h"
#include "commands/command_port.h"
#include "commands/scan_window_planner.h"
#include "commands/scan_window_request.h"
#include "commands/set_start_scan.h"
#include "commands/stop_block.h"
#include "imaging/color24_converter.h"
#include "imaging/color48_converter.h"
#include "imaging/color_reader.h"
#include "imaging/gray_converter.h"
#include "imaging/mono_reader.h"
#include "kr4vspi/kr4v_virtual.h"
#include "platform/device_port.h"

namespace kr4v::bench {
namespace {

constexpr uint16_t kScanRows = 1000;
constexpr uint16_t kGlassLine = 100;

// Plans and programs a 600-dpi window of kScanRows rows and starts it, as
// StartScan does; the reader then sends the start-data request.
bool startWindow(ScanSession& s, platform::Handle handle) {
    const uint16_t channelLayout = isColourMode(s.scanMode) ? 4 : 2;
    uint16_t sensorPixels = 0;
    uint16_t linesToMove = 0;
    if (!planScanWindow(5, 0, channelLayout, 600, 600, 600, 600, kRowPixels, kScanRows,
                        &sensorPixels, &linesToMove, &s.rawLinePixels, &s.rawLineCount,
                        s.lineOrder.data())) {
        return false;
    }
    const ScanWindowArgs args{.startLine = kGlassLine, .sensorPixels = sensorPixels,
                              .linesToMove = linesToMove, .xResolution = 600,
                              .outputPixels = s.rawLinePixels,
                              .outputLines = static_cast<uint16_t>(s.rawLineCount + 4),
                              .channelLayout = channelLayout, .sampleBits = s.sampleBits,
                              .kindField = kScannerKind, .windowBit6 = 1, .controlBit1 = 1,
                              .yResolution = 600, .trailingWord = 16, .unusedWord = 600,
                              .yBase = 600};
    CommandPort port{handle, kScannerKind, nullptr, kMessagesOff, {}, {}};
    return setScanWindow(port, args) && ProcessCommandSetStartScan(port);
}

// Every slot free, no stop, no failure, no row converted, a reader on its way.
void rearmScan(ScanSession& s) {
    freeAllSlots(s);
    s.stopRequested = 0;
    s.scanFailed = 0;
    s.rowsConverted = 0;
    s.readerActive = 1;
}

void scanRows(benchmark::State& state, uint16_t mode, RowConverter convert) {
    VirtualScannerPipe scanner("readerbench", "");  // its pattern as fast as it is read
    const auto scan = prepareScanState(mode, kRowPixels, kScanRows);
    ScanSession& s = **scan;
    s.controlHandle = scanner.handle();
    s.deviceKind = kScannerKind;
    std::vector<uint8_t> row(s.rowBytes);
    const ReaderProc reader = isColourMode(mode) ? colorReader : monoReader;
    for (auto _ : state) {
        state.PauseTiming();
        rearmScan(s);
        if (!startWindow(s, scanner.handle())) {
            state.SkipWithError("the virtual scanner refused the scan");
            break;
        }
        state.ResumeTiming();
        std::thread readerThread(reader, std::ref(s));
        for (uint32_t r = 0; r < kScanRows; ++r) convert(s, row.data());
        readerThread.join();
        state.PauseTiming();
        if (s.scanFailed.load() != 0 || s.rowsConverted != kScanRows) {
            state.SkipWithError("the scan did not deliver every row");
            break;
        }
        sendStopBlock(scanner.handle());
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * int64_t{kScanRows});
    state.SetBytesProcessed(state.iterations() * int64_t{kScanRows} * s.rowBytes);
}

void BM_ScanGray8(benchmark::State& state) { scanRows(state, 1, grayConverter); }
void BM_ScanColor24(benchmark::State& state) { scanRows(state, 2, color24Converter); }
void BM_ScanColor48(benchmark::State& state) { scanRows(state, 10, color48Converter); }

BENCHMARK(BM_ScanGray8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScanColor24)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScanColor48)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace kr4v::bench
