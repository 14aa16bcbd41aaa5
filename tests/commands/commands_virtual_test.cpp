// The command set against the virtual scanner: a firmware download brings it
// into service, and a scan is set up, started and stopped with the routines
// the scan path uses.

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "support/command_port_on.h"
#include "commands/command_set.h"
#include <memory>

#include "kr4vspi/kr4v_host.h"
#include "kr4vspi/kr4v_virtual.h"
#include "platform/clock.h"
#include "support/fake_clock.h"
#include "platform/device_port.h"

namespace kr4v {
namespace {

using testing::commandPortOn;

// Attaches a virtual scanner with its id3 and id5 values and a 200 ms warm-up. Its pipe is found
// by the "cmdset" name in the interface path.
class VirtualScannerCommands : public ::testing::Test {
protected:
    void SetUp() override {
        // firmwareImagePath, used by download(), builds its path under the system folder set here.
        kr4v_set_system_folder(KR4V_BUILD_SYSTEM_FOLDER);
        id = kr4v_virtual_attach("name=cmdset,id3=0x0abc,id5=0x12345678,warmup-ms=200");
        ASSERT_GE(id, 0);
        // If no interface path contains "cmdset", path stays empty and the open below fails the
        // assertion.
        for (const auto& entry : platform::listInterfaces(platform::kScannerInterfaceClass)) {
            if (entry.path.find("cmdset") != std::string::npos) path = entry.path;
        }
        handle = platform::openPath((path + "\\PIPE00").c_str(), true);
        ASSERT_NE(handle, platform::kInvalidHandle);
    }
    void TearDown() override {
        // Teardown runs in reverse: the handle is closed before the scanner is detached, and the
        // folder is reset last.
        platform::closeHandle(handle);
        kr4v_virtual_detach(id);
        kr4v_set_system_folder(nullptr);
    }

    int download() {
        const std::string image = firmwareImagePath();
        return ProcessDownloadFirmware(commandPortOn(handle), image.c_str(),
                                       /*bank*/ 1);
    }

    // The fake clock is a member, so it is in place before SetUp runs and covers the warm-up and
    // every poll the test makes.
    kr4v::testing::ScopedFakeClock clock;
    int id = -1;
    std::string path;
    platform::Handle handle = platform::kInvalidHandle;
};

TEST_F(VirtualScannerCommands, FirmwareDownloadBringsTheScannerIntoService) {
    // Before any firmware is downloaded, GetAllID returns 0.
    uint16_t ids[4] = {};
    uint32_t id5 = 0;
    EXPECT_EQ(ProcessCommandGetAllID(commandPortOn(handle), &ids[0], &ids[1], &ids[2], &ids[3], &id5), 0)
        << "a scanner without firmware answers no identification";

    ASSERT_EQ(download(), 1);
    // The flag written through the driver sub-channel reads back unchanged after the download.
    uint8_t flag = kFirmwareLoadedFlag;
    ASSERT_EQ(ProcessCommandAccessDriverFlag(commandPortOn(handle), kDriverFlagSet, &flag), 1);
    flag = 0;
    ASSERT_EQ(ProcessCommandAccessDriverFlag(commandPortOn(handle), kDriverFlagGet, &flag), 1);
    EXPECT_EQ(flag, kFirmwareLoadedFlag);

    ASSERT_EQ(ProcessCommandGetAllID(commandPortOn(handle), &ids[0], &ids[1], &ids[2], &ids[3], &id5), 1);
    // After the download, the values passed at attach appear: id3 in the third 16-bit output and
    // id5 in the 32-bit one.
    EXPECT_EQ(ids[2], 0x0abc);
    EXPECT_EQ(id5, 0x12345678u);
}

TEST_F(VirtualScannerCommands, ScanIsProgrammedStartedAndStopped) {
    ASSERT_EQ(download(), 1);
    // Power on: the lamps warm up, and the ready poll waits for them.
    std::array<uint8_t, 64> scratch{};
    // User command 0x10 sends a zeroed 64-byte payload and takes its reply in the same buffer.
    ASSERT_EQ(ProcessCommandSendUserCommand(commandPortOn(handle), 0x10, scratch.data(), 64, scratch.data(), 64), 1);
    const uint64_t before = platform::nowMs();
    ASSERT_EQ(waitUntilReady(handle), 1);
    // The 200 ms warm-up keeps the scanner busy, so the poll waits at least one 100 ms interval.
    EXPECT_GE(platform::nowMs() - before, 100u);

    struct Plan {
        uint16_t sensorPixels = 0, linesToMove = 0, rawLinePixels = 0, rawLineCount = 0;
        std::array<uint16_t, kLineOrderEntries> lineOrder{};
    };
    auto plan = std::make_unique<Plan>();
    Plan& s = *plan;
    // For these arguments the planner asks for 640 raw pixels per line and 300 raw lines.
    ASSERT_EQ(planScanWindow(5, 0, 2, 600, 600, 300, 300, 1200, 600,
                             &s.sensorPixels, &s.linesToMove, &s.rawLinePixels, &s.rawLineCount,
                             s.lineOrder.data()),
              1);
    EXPECT_EQ(s.rawLinePixels, 640);
    EXPECT_EQ(s.rawLineCount, 300);
    // Rounds the planned sensor width up to a multiple of 64. For example, 600 becomes (600 + 63)
    // / 64 × 64 = 640.
    const auto sensor = static_cast<uint16_t>((s.sensorPixels + 63) / 64 * 64);
    // The window asks for four more output lines than the planned raw line count.
    const ScanWindowArgs args{.startPixel = 100, .sensorPixels = sensor, .linesToMove = s.linesToMove,
                              .xResolution = 300, .outputPixels = s.rawLinePixels,
                              .outputLines = static_cast<uint16_t>(s.rawLineCount + 4),
                              .channelLayout = 2, .sampleBits = 8, .kindField = 4, .windowBit6 = 1,
                              .controlBit1 = 1, .yResolution = 300, .trailingWord = 16,
                              .unusedWord = 600, .yBase = 600};
    EXPECT_EQ(setScanWindow(commandPortOn(handle), args), 1);
    EXPECT_EQ(setAfeOffsetsAndGains(commandPortOn(handle), 20, 30, 21, 40, 22, 50), 1);
    EXPECT_EQ(ProcessCommandSetExposureTime(commandPortOn(handle), 4, 900, 4, 800, 4, 700), 1);
    // Polls for ready again after programming and before the scan is started.
    ASSERT_EQ(waitUntilReady(handle), 1);
    ASSERT_EQ(ProcessCommandSetStartScan(commandPortOn(handle)), 1);
    EXPECT_EQ(startDataCommand(commandPortOn(handle)), 1);
    EXPECT_EQ(sendStopBlock(handle), 1);
    std::array<uint8_t, 64> park{};
    // After the stop block, misc control 0x24 takes a zeroed buffer as both payload and reply.
    EXPECT_EQ(ProcessCommandMiscControl(commandPortOn(handle), 0x24, park.data(), park.data()), 1);
}

TEST_F(VirtualScannerCommands, CalibrationWindowIsAccepted) {
    ASSERT_EQ(download(), 1);
    // A 5120-pixel window at 600 dpi, sent through setCalibrationWindow after the download, is
    // accepted.
    const ScanWindowArgs args{.sensorPixels = 5120, .linesToMove = 10, .xResolution = 600,
                              .outputPixels = 5120, .outputLines = 10, .channelLayout = 4,
                              .sampleBits = 8, .kindField = 4, .windowBit6 = 1, .yResolution = 600};
    EXPECT_EQ(setCalibrationWindow(commandPortOn(handle), args), 1);
}

}  // namespace
}  // namespace kr4v
