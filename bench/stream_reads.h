#pragma once
// What the stream benchmarks share: the pipe of a virtual scanner, command
// frames sent straight to it, the whole-width colour window they stream, and
// the read loop (one bulk read of `readBytes` per iteration, the scan
// restarted untimed by `restart` whenever less than a read of its
// `streamBytes` is left).

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "emulator/wire_format.h"
#include "platform/device_port.h"

namespace kr4v::bench {

// Opens the pipe of the attached virtual scanner `id`.
inline platform::Handle openVirtualPipe(int id) {
    const std::string tag = "#" + std::to_string(id) + "#";
    std::string path;
    for (const auto& entry : platform::listInterfaces(platform::kScannerInterfaceClass))
        if (entry.path.find(tag) != std::string::npos) path = entry.path;
    path.append("\\PIPE00");
    return platform::openPath(path.c_str(), true);
}

// The whole-width stream: 5120 samples a line, 3000 rows of three colours,
// read in the read ring's 61440-byte reads.
inline constexpr uint32_t kStreamSamples = 5120;
inline constexpr uint32_t kStreamRows = 3000;
inline constexpr uint32_t kStreamReadBytes = 61440;

using Frame = std::array<uint8_t, virt::kFrameBytes>;

// Sends one command frame and reads its answer; true when accepted.
inline bool sendFrame(platform::Handle handle, const Frame& request) {
    Frame response{};
    uint32_t returned = 0;
    return platform::deviceControl(handle, virt::kSubChannelCodes[0].write, request.data(), virt::kFrameBytes,
                                   nullptr, 0, &returned) &&
           platform::deviceControl(handle, virt::kSubChannelCodes[0].read, nullptr, 0, response.data(),
                                   virt::kFrameBytes, &returned) &&
           response[0] == virt::kStatusAccepted;
}

// A three-plane, 600-dpi image scan of kStreamRows rows from the glass
// origin, with samples of `sampleBytes` (1 or 2).
inline Frame streamWindow(uint32_t sampleBytes) {
    Frame r{};
    const auto put = [&r](size_t at, uint32_t v) {
        r[at] = uint8_t(v);
        r[at + 1] = uint8_t(v >> 8);
    };
    const uint32_t lineBytes = kStreamSamples * sampleBytes;
    r[0] = virt::command::kScanWindow;
    r[1] = 1;
    put(2, 80);
    put(4, kStreamRows);
    put(8, kStreamSamples);
    r[10] = sampleBytes == 2 ? 0xA4 : 0x84;
    put(12, 600);
    put(14, lineBytes * 3 / 64);
    put(16, lineBytes);
    put(18, kStreamRows);
    put(22, 600);
    put(24, 16);
    return r;
}

// Programs and starts the stream window again.
inline void restartStream(platform::Handle handle, uint32_t sampleBytes) {
    sendFrame(handle, streamWindow(sampleBytes));
    sendFrame(handle, {virt::command::kStartScan, 1});
    sendFrame(handle, {virt::command::kStartData, 1});
}

template <typename Restart>
void readStream(benchmark::State& state, platform::Handle handle, uint32_t readBytes, uint64_t streamBytes,
                Restart restart) {
    std::vector<uint8_t> buffer(readBytes);
    uint64_t left = 0;
    for (auto _ : state) {
        if (left < readBytes) {
            state.PauseTiming();
            restart();
            left = streamBytes;
            state.ResumeTiming();
        }
        platform::AsyncRead read;
        read.start(handle, buffer.data(), readBytes);
        uint32_t transferred = 0;
        read.result(&transferred);
        left -= transferred;
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t{readBytes});
}

}  // namespace kr4v::bench
