#pragma once
// Common ground of the interface tests: a fresh ScannerState on the fake
// clock, a firmware image below a temporary system folder, and a scripted
// scanner whose answers the test sets: the driver flag, byte 2 of the
// command-block replies (firmware state, keys), the busy state and the
// identification values.

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "interface/scan_buffers.h"
#include "support/default_scanner.h"
#include "kr4vspi/kr4v_host.h"
#include "kr4vspi/kr4vspi.h"
#include "platform/clock.h"
#include "support/fake_clock.h"
#include "support/scripted_device.h"

namespace kr4v::testing {

// Control codes of the wire format the tests look for.
inline constexpr uint32_t kCommandWrite = 0x228040;
inline constexpr uint32_t kCommandRead = 0x228044;
inline constexpr uint32_t kBlockWrite = 0x228048;
inline constexpr uint32_t kBlockRead = 0x22804C;
inline constexpr uint32_t kFlagRead = 0x228054;
inline constexpr uint32_t kFirmwareBlockCodes[] = {0x228024, 0x22802C, 0x228034};

// What the scripted scanner answers; the test may change it at any time.
struct ScannerAnswers {
    std::atomic<uint8_t> driverFlag{0x55};
    std::atomic<uint8_t> blockReplyByte2{0xFF};  // 0xFF: firmware present
    std::atomic<uint8_t> busyState{0};           // response byte 3 of 0x17
    std::atomic<uint16_t> id3{0x0102};
};

class InterfaceTest : public ::testing::Test {
protected:
    InterfaceTest() {
        resetDefaultScanner();
        systemFolder_ = std::filesystem::temp_directory_path() /
                        ("kr4v-interface-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++));
        const auto drivers = systemFolder_ / "system32" / "drivers";
        std::filesystem::create_directories(drivers);
        std::ofstream(drivers / "du4raz.aro", std::ios::binary) << std::string(1000, '\x5A');
        kr4v_set_system_folder(systemFolder_.string().c_str());
    }
    ~InterfaceTest() override {
        StatusRecord stop{};
        if (defaultState().readerThread.started()) StopScan(&stop);
        kr4v_close();
        resetDefaultScanner();
        devices_.clear();
        kr4v_set_system_folder(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(systemFolder_, ignored);
    }

    // Attaches a scripted scanner answering from `answers`.
    ScriptedDevice& attachScanner(ScannerAnswers& answers) {
        devices_.push_back(std::make_unique<ScriptedDevice>("scanner"));
        ScriptedDevice& device = *devices_.back();
        device.setDriverFlag(answers.driverFlag);
        device.setResponder([&answers](const ScriptedDevice::ControlCall& call, ScriptedDevice::Frame& r) {
            if (call.code == kFlagRead) {
                r[1] = answers.driverFlag;
            } else if (call.code == kBlockRead) {
                r[2] = answers.blockReplyByte2;
            } else if (call.code == kCommandRead) {
                r[3] = answers.busyState;
                r[6] = static_cast<uint8_t>(answers.id3 & 0xFF);
                r[7] = static_cast<uint8_t>(answers.id3 >> 8);
            }
            return true;
        });
        return device;
    }
    void unplugAll() { devices_.clear(); }
    // The firmware image the driver downloads.
    std::filesystem::path firmwareImage() const { return systemFolder_ / "system32" / "drivers" / "du4raz.aro"; }

    static size_t firmwareBlocks(const ScriptedDevice& device) {
        size_t n = 0;
        for (const auto& call : device.controlCalls()) {
            for (uint32_t code : kFirmwareBlockCodes) n += call.code == code ? 1 : 0;
        }
        return n;
    }
    // Requests written on `writeCode` whose first byte is `command`.
    static size_t requestsOf(const ScriptedDevice& device, uint32_t writeCode, uint8_t command) {
        size_t n = 0;
        for (const auto& call : device.controlCalls()) {
            n += call.code == writeCode && !call.input.empty() && call.input[0] == command ? 1 : 0;
        }
        return n;
    }

    kr4v::testing::ScopedFakeClock fakeClock;

private:
    static int& counter() {
        static int n = 0;
        return n;
    }
    std::filesystem::path systemFolder_;
    std::vector<std::unique_ptr<ScriptedDevice>> devices_;
};

}  // namespace kr4v::testing
