#pragma once
// A scripted scanner on an open pipe, a command port on it (commandPortOn), and the
// message boxes captured through the host's sink.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/command_port_on.h"
#include "kr4vspi/kr4v_host.h"
#include "platform/device_port.h"
#include "support/scripted_device.h"

namespace kr4v::testing {

inline constexpr uint32_t kCommandWrite = 0x228040;
inline constexpr uint32_t kCommandRead = 0x228044;
inline constexpr uint32_t kBlockWrite = 0x228048;
inline constexpr uint32_t kDriverWrite = 0x228050;

struct ShownMessage {
    void* owner;
    std::string text;
    std::string caption;
};

class CommandFixture : public ::testing::Test {
protected:
    void SetUp() override {
        handle = platform::openPath((device.path() + "\\PIPE00").c_str(), false);
        ASSERT_NE(handle, platform::kInvalidHandle);
        kr4v_set_message_sink(&CommandFixture::capture, this);
    }
    void TearDown() override {
        kr4v_set_message_sink(nullptr, nullptr);
        platform::closeHandle(handle);
    }

    // The request frames written with `code`, in order.
    std::vector<std::vector<uint8_t>> framesWritten(uint32_t code = kCommandWrite) const {
        std::vector<std::vector<uint8_t>> frames;
        for (const auto& call : device.controlCalls()) {
            if (call.code == code) frames.push_back(call.input);
        }
        return frames;
    }

    // The single request frame of a one-exchange command.
    std::vector<uint8_t> onlyFrame(uint32_t code = kCommandWrite) const {
        const auto frames = framesWritten(code);
        EXPECT_EQ(frames.size(), 1u);
        return frames.empty() ? std::vector<uint8_t>(64, 0xEE) : frames.front();
    }

    static void capture(void* ctx, void* owner, const char* text, const char* caption) {
        static_cast<CommandFixture*>(ctx)->messages.push_back({owner, text, caption});
    }

    ScriptedDevice device{"commands"};
    platform::Handle handle = platform::kInvalidHandle;
    std::vector<ShownMessage> messages;
};

// A 64-byte frame: `start` followed by zeros.
inline std::vector<uint8_t> frameOf(std::vector<uint8_t> start) {
    start.resize(64, 0);
    return start;
}

}  // namespace kr4v::testing
