#pragma once
// A scripted scanner with its pipe open, a command port on it, fresh
// calibration fields and the fake clock, for the captures of calibration and
// shading.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "calibration/calibration_fields.h"
#include "commands/command_port.h"
#include "platform/clock.h"
#include "support/fake_clock.h"
#include "platform/device_port.h"
#include "support/scripted_device.h"

namespace kr4v::testing {

inline constexpr uint32_t kCommandWrite = 0x228040;
inline constexpr uint32_t kBlockWrite = 0x228048;

class CaptureFixture : public ::testing::Test {
protected:
    void SetUp() override {
        handle = platform::openPath((device.path() + "\\PIPE00").c_str(), true);
        ASSERT_NE(handle, platform::kInvalidHandle);
        port.handle = handle;
    }
    void TearDown() override {
        platform::closeHandle(handle);
    }

    // Request frames written on sub-channel 0 with command code `code`.
    std::vector<std::vector<uint8_t>> commands(uint8_t code) const {
        std::vector<std::vector<uint8_t>> frames;
        for (const auto& call : device.controlCalls()) {
            if (call.code == kCommandWrite && !call.input.empty() && call.input[0] == code)
                frames.push_back(call.input);
        }
        return frames;
    }
    size_t stopBlocks() const {
        size_t n = 0;
        for (const auto& call : device.controlCalls())
            n += call.code == kBlockWrite && !call.input.empty() && call.input[0] == 0x41;
        return n;
    }
    static uint16_t word(const std::vector<uint8_t>& frame, size_t at) {
        return static_cast<uint16_t>(frame[at] | (frame[at + 1] << 8));
    }

    kr4v::testing::ScopedFakeClock fakeClock;
    ScriptedDevice device{"calibration"};
    platform::Handle handle = platform::kInvalidHandle;
    CommandPort port;
    CalibrationFields calibration;
};

// `lines` plane lines of `bytes` bytes each, line k filled by fill(k, i).
template <typename Fill>
std::vector<uint8_t> planeLines(uint32_t lines, uint32_t bytes, Fill fill) {
    std::vector<uint8_t> stream;
    stream.reserve(size_t{lines} * bytes);
    for (uint32_t k = 0; k < lines; ++k)
        for (uint32_t i = 0; i < bytes; ++i) stream.push_back(fill(k, i));
    return stream;
}

}  // namespace kr4v::testing
