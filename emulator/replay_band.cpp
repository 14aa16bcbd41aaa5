/*
 * Holds one finished band and at most one being recorded. record appends plane lines until the
 * band holds bandLines × lineBytes bytes, then moves it over the finished one. find serves it only
 * for an equal window and settings.
 */
#include "emulator/replay_band.h"

#include <utility>

namespace kr4v::virt {

const std::vector<uint8_t>* ReplayBands::find(const ScanWindow& window, const StreamSettings& settings) const {
    if (!finished_ || !(finished_->window == window) || !(finished_->settings == settings)) return nullptr;
    return &finished_->bytes;
}

bool ReplayBands::worthRecording(const ScanWindow& window) const {
    return rows_ > 0 && window.planeLines() >= bandLines(window);
}

void ReplayBands::beginRecording(const ScanWindow& window, const StreamSettings& settings) {
    recording_.emplace(Band{window, settings, {}});
    recording_->bytes.reserve(size_t{bandLines(window)} * window.lineBytes);
}

void ReplayBands::record(const uint8_t* line) {
    if (!recording_) return;
    std::vector<uint8_t>& bytes = recording_->bytes;
    const ScanWindow& window = recording_->window;
    bytes.insert(bytes.end(), line, line + window.lineBytes);
    if (bytes.size() == size_t{bandLines(window)} * window.lineBytes) {
        finished_ = std::move(recording_);
        // A moved-from optional stays engaged. Resetting it makes later record calls return early
        // until the next beginRecording.
        recording_.reset();
    }
}

}  // namespace kr4v::virt
