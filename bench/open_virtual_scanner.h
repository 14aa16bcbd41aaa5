#pragma once
// A virtual scanner attached with the given options and opened through the
// exports for the length of a benchmark; closed and detached at its end.

#include <benchmark/benchmark.h>

#include "kr4vspi/kr4v_host.h"
#include "kr4vspi/kr4v_virtual.h"
#include "kr4vspi/kr4vspi.h"

namespace kr4v::bench {

// Parameters of a 600-dpi scan of the whole glass in `scanMode`.
inline ScanParameters wholeGlass600(uint16_t scanMode) {
    ScanParameters p{};
    p.right = 2550;
    p.bottom = 3510;
    p.resolution = 600;
    p.scanMode = scanMode;
    p.lineArtThreshold = 128;
    return p;
}

class OpenVirtualScanner {
public:
    // Skips the benchmark when the scanner cannot be attached or opened.
    OpenVirtualScanner(benchmark::State& state, const char* options) {
        kr4v_set_system_folder(KR4V_BUILD_SYSTEM_FOLDER);
        id_ = kr4v_virtual_attach(options);
        opened_ = id_ >= 0 && kr4v_open() == 1;
        if (!opened_) state.SkipWithError("no virtual scanner");
    }
    ~OpenVirtualScanner() {
        if (opened_) kr4v_close();
        if (id_ >= 0) kr4v_virtual_detach(id_);
    }
    OpenVirtualScanner(const OpenVirtualScanner&) = delete;
    OpenVirtualScanner& operator=(const OpenVirtualScanner&) = delete;

    bool opened() const { return opened_; }

private:
    int id_ = -1;
    bool opened_ = false;
};

}  // namespace kr4v::bench
