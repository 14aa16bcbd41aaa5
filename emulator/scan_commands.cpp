// Commands that set up and start a scan: window, AFE, exposure, start and
// start of data.
#include "emulator/command_dispatcher.h"
#include "emulator/data_pipe.h"

namespace kr4v::virt {

uint8_t handleScanWindow(Core& core, const Frame& request, Frame&, Completions&) {
    std::optional<ScanWindow> window = parseScanWindow(request.data());
    if (!window) return kStatusRefused;
    core.registers.window = window;
    return kStatusAccepted;
}

// Offset and gain of red, green and blue in bytes 2..7, kept as sent.
uint8_t handleAfe(Core& core, const Frame& request, Frame&, Completions&) {
    for (size_t i = 0; i < core.registers.afe.size(); ++i) core.registers.afe[i] = request[2 + i];
    return kStatusAccepted;
}

// Start and stop of each colour's LED, six words from byte 2.
uint8_t handleExposure(Core& core, const Frame& request, Frame&, Completions&) {
    for (size_t i = 0; i < core.registers.exposure.size(); ++i)
        core.registers.exposure[i] = uint16_t(request[2 + 2 * i] | request[3 + 2 * i] << 8);
    return kStatusAccepted;
}

uint8_t handleStartScan(Core& core, const Frame&, Frame&, Completions&) {
    return prepareStream(core) ? kStatusAccepted : kStatusRefused;
}

uint8_t handleStartData(Core& core, const Frame&, Frame&, Completions& done) {
    return startStreaming(core, done) ? kStatusAccepted : kStatusRefused;
}

}  // namespace kr4v::virt
