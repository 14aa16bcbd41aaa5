#pragma once
// The read loop of the stream benchmarks: one bulk read of `readBytes` per
// iteration from an open pipe, the scan restarted (untimed) by `restart`
// whenever less than a read of its `streamBytes` is left.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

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
