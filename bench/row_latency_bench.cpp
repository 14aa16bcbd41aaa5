// How soon a row reaches the front end, and what waiting costs.
//
// BM_RowLatency: a producer thread stands in for the reader: it lets the
// converter wait (it sleeps 300 us first, so the converter is parked in its
// slot wait), stores the three colour lines of the next row and hands the
// slots over; the time from the hand-over to the return of the 24-bit colour
// converter with that row is one iteration (manual time). `median_us` is
// the median of all of them.
//
// What waiting costs, over 2 s of wall time once the scan has settled into
// its wait (from 0.5 s after the reader starts), as the CPU time of the
// process's threads (from the kernel's per-thread run time) apart from the
// virtual scanner's pacer, which stands in for the device; the pacer's own
// share is `scanner_percent`.
// - BM_StalledDeviceCpu: a colour scan is started and its scanner then
//   stalls (it makes one line a second, so no read of the reader's ring
//   completes): the reader thread waits in its bulk read and the front end's
//   thread in the converter for a row that does not come. `core_percent`.
// - BM_RefusedStartCpu: the scanner refuses the reader's start-data request
//   (the window is set, the start command never sent): the reader asks
//   again every 10 ms as long as it may, each time an exchange with the
//   device. `core_percent`.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_scan_state.h"
#include "bench/virtual_scanner_pipe.h"
#include "commands/command_port.h"
#include "commands/scan_window_planner.h"
#include "commands/scan_window_request.h"
#include "commands/set_start_scan.h"
#include "imaging/color24_converter.h"
#include "imaging/color_reader.h"
#include "imaging/line_slots.h"
#include "imaging/reader_thread.h"
#include "kr4vspi/kr4v_virtual.h"
#include "platform/device_port.h"

namespace kr4v::bench {
namespace {

using Clock = std::chrono::steady_clock;

void BM_RowLatency(benchmark::State& state) {
    const auto scan = prepareScanState(2, kRowPixels, 60000);
    ScanSession& s = **scan;
    // Every slot starts with its line taken, as in a scan the reader leads.
    for (auto* ring : {&s.slotFreeRed, &s.slotFreeGreen, &s.slotFreeBlue})
        for (auto& slot : *ring) slot.store(kSlotFree);
    std::vector<uint8_t> line(kRowPixels, 0x80), row(s.rowBytes);
    std::atomic<int64_t> handedOver{0};    // nanoseconds, steady clock
    std::atomic<int32_t> rowsWanted{0};
    std::atomic<bool> done{false};
    std::thread producer([&] {
        for (int32_t r = 0;; ++r) {
            while (rowsWanted.load(std::memory_order_acquire) <= r) {
                if (done.load()) return;
                std::this_thread::yield();
            }
            std::this_thread::sleep_for(std::chrono::microseconds(300));
            const uint32_t slot = slotOfRow(static_cast<uint32_t>(r));
            std::memcpy(s.planeSlotsRed[slot], line.data(), kRowPixels);
            std::memcpy(s.planeSlotsGreen[slot], line.data(), kRowPixels);
            std::memcpy(s.planeSlotsBlue[slot], line.data(), kRowPixels);
            handedOver.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
            setSlotState(s.slotFreeRed[slot], kSlotHoldsLine);
            setSlotState(s.slotFreeGreen[slot], kSlotHoldsLine);
            setSlotState(s.slotFreeBlue[slot], kSlotHoldsLine);
        }
    });
    std::vector<double> latencies;
    for (auto _ : state) {
        rowsWanted.fetch_add(1, std::memory_order_release);
        const int32_t ok = color24Converter(s, row.data());
        const auto returned = Clock::now().time_since_epoch().count();
        if (ok != 1) {
            state.SkipWithError("the converter gave up");
            break;
        }
        const double seconds = static_cast<double>(returned - handedOver.load(std::memory_order_relaxed)) * 1e-9;
        latencies.push_back(seconds);
        state.SetIterationTime(seconds);
        if (s.rowsConverted == 60000) s.rowsConverted = 0;
    }
    done = true;
    producer.join();
    if (!latencies.empty()) {
        std::nth_element(latencies.begin(), latencies.begin() + latencies.size() / 2, latencies.end());
        state.counters["median_us"] = latencies[latencies.size() / 2] * 1e6;
    }
}
BENCHMARK(BM_RowLatency)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);

// Nanoseconds each thread of this process has run, by thread id, and
// whether it is the virtual scanner's pacer.
struct ThreadTimes {
    std::map<std::string, uint64_t> driver;
    std::map<std::string, uint64_t> scanner;
};

std::string firstLine(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

ThreadTimes threadTimes() {
    ThreadTimes times;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        const std::string id = task.path().filename().string();
        const uint64_t ran = std::strtoull(firstLine(task.path() / "schedstat").c_str(), nullptr, 10);
        (firstLine(task.path() / "comm") == "kr4v-pacer" ? times.scanner : times.driver)[id] = ran;
    }
    return times;
}

// Run time of the threads in `after` since `before` (threads started in
// between count from zero), in seconds.
double ranSince(const std::map<std::string, uint64_t>& before, const std::map<std::string, uint64_t>& after) {
    uint64_t total = 0;
    for (const auto& [id, ran] : after) {
        const auto it = before.find(id);
        total += ran - (it == before.end() ? 0 : std::min(ran, it->second));
    }
    return static_cast<double>(total) * 1e-9;
}


// Programs a 600-dpi colour window of 100 rows, and starts it if asked.
bool programWindow(ScanSession& s, platform::Handle handle, bool start) {
    uint16_t sensorPixels = 0, linesToMove = 0;
    if (!planScanWindow(5, 0, 4, 600, 600, 600, 600, kRowPixels, 100, &sensorPixels, &linesToMove,
                        &s.rawLinePixels, &s.rawLineCount, s.lineOrder.data()))
        return false;
    const ScanWindowArgs args{.startLine = 100, .sensorPixels = sensorPixels, .linesToMove = linesToMove,
                              .xResolution = 600, .outputPixels = s.rawLinePixels,
                              .outputLines = static_cast<uint16_t>(s.rawLineCount + 4), .channelLayout = 4,
                              .sampleBits = 8, .kindField = kScannerKind, .windowBit6 = 1, .controlBit1 = 1,
                              .yResolution = 600, .trailingWord = 16, .unusedWord = 600, .yBase = 600};
    CommandPort port{handle, kScannerKind, nullptr, kMessagesOff, {}, {}};
    return setScanWindow(port, args) && (!start || ProcessCommandSetStartScan(port) == 1);
}

// A colour scan's reader and converter waiting 2 s on a scanner opened with
// `options`; the scan is started when `start` is set.
void waitingCpu(benchmark::State& state, const std::string& options, bool start) {
    VirtualScannerPipe scanner("stallbench", options);
    for (auto _ : state) {
        auto scan = prepareScanState(2, kRowPixels, 100);
        ScanSession& s = **scan;
        s.controlHandle = scanner.handle();
        s.deviceKind = kScannerKind;
        s.readerActive = 0;
        if (!programWindow(s, scanner.handle(), start)) {
            state.SkipWithError("the virtual scanner refused the window");
            break;
        }
        std::vector<uint8_t> row(s.rowBytes);
        ThreadTimes before, after;
        Clock::time_point wallBefore, wallAfter;
        {
            ReaderThread reader;
            reader.start(scan->session, colorReader);
            // Measured once the scan has settled into its wait, for 2 s.
            std::thread stopper([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                before = threadTimes();
                wallBefore = Clock::now();
                std::this_thread::sleep_for(std::chrono::seconds(2));
                after = threadTimes();
                wallAfter = Clock::now();
                s.stopRequested.store(1, std::memory_order_release);
                wakeAllSlotWaiters(s);
            });
            benchmark::DoNotOptimize(color24Converter(s, row.data()));
            stopper.join();
        }
        const std::chrono::duration<double> wall = wallAfter - wallBefore;
        state.SetIterationTime(wall.count());
        state.counters["core_percent"] = 100.0 * ranSince(before.driver, after.driver) / wall.count();
        state.counters["scanner_percent"] = 100.0 * ranSince(before.scanner, after.scanner) / wall.count();
    }
}

void BM_StalledDeviceCpu(benchmark::State& state) { waitingCpu(state, "paced=1,min-line-us=1000000", true); }
void BM_RefusedStartCpu(benchmark::State& state) { waitingCpu(state, "", false); }
BENCHMARK(BM_StalledDeviceCpu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RefusedStartCpu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace kr4v::bench
