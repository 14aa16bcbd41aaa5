// Lines made once and served again (option replay=N): the first N rows of a
// window at least N rows long are sampled as usual and recorded; the rest of
// that stream, and any later stream of the same window request and
// registers, replays them instead of sampling, row r being recorded row
// r mod N. Benchmarks of the driver use it
// so that the sensor model's cost stays out of their figures.
//
// Thread-safety: none; it lives in the scanner core under the core's lock.
#ifndef KR4V_EMULATOR_REPLAY_BAND_H
#define KR4V_EMULATOR_REPLAY_BAND_H

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "emulator/scan_window.h"
#include "emulator/scene.h"

namespace kr4v::virt {

// The registers a stream samples with, fixed when the scan starts.
struct StreamSettings {
    std::array<uint8_t, 6> afe{32, 2, 32, 2, 32, 2};  // offset, gain: red, green, blue
    std::array<uint16_t, 6> exposure{};               // start, stop: red, green, blue
    Light lampLight = Light::Leds;                    // light of lamp-lit lines
    int arrangement = 5;

    bool operator==(const StreamSettings&) const = default;
};

class ReplayBands {
public:
    explicit ReplayBands(uint32_t rows = 0) : rows_(rows) {}

    // The recorded plane lines of this window and settings, or nullptr.
    const std::vector<uint8_t>* find(const ScanWindow& window, const StreamSettings& settings) const;
    // Whether a stream of this window is recorded: replay is on and the
    // window holds at least the band's rows.
    bool worthRecording(const ScanWindow& window) const;
    // Plane lines of a band of this window.
    uint32_t bandLines(const ScanWindow& window) const { return rows_ * window.planes(); }

    // Starts a new recording (dropping one not finished).
    void beginRecording(const ScanWindow& window, const StreamSettings& settings);
    // Adds one plane line; once the band is whole it replaces the finished one.
    void record(const uint8_t* line);

private:
    struct Band {
        ScanWindow window;
        StreamSettings settings;
        std::vector<uint8_t> bytes;
    };

    uint32_t rows_;
    std::optional<Band> finished_;
    std::optional<Band> recording_;
};

}  // namespace kr4v::virt

#endif
