// _Open: the pipe attempts, the driver flag and the firmware-state query
// decide whether the firmware image is downloaded; every failure leaves the
// connection closed.
#include <sys/stat.h>

#include "interface/interface_fixture.h"

namespace kr4v::testing {
namespace {

struct OpenCase {
    const char* name;
    uint8_t driverFlag;
    uint8_t firmwareState;  // byte 2 of the query reply
    bool failDownload;
    int32_t result;
    bool handleOpen;
    size_t downloads;
    uint8_t flagAfter;
};

class OpenSequenceTest : public InterfaceTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenSequenceTest, FlagAndFirmwareStateDecideTheDownload) {
    const OpenCase& c = GetParam();
    ScannerAnswers answers;
    answers.driverFlag = c.driverFlag;
    answers.blockReplyByte2 = c.firmwareState;
    ScriptedDevice& device = attachScanner(answers);
    if (c.failDownload) {
        for (uint32_t code : kFirmwareBlockCodes) device.failControlCode(code);
    }

    EXPECT_EQ(kr4v_open(), c.result);
    EXPECT_EQ(defaultState().lastResult.load(), c.result);
    EXPECT_EQ(defaultState().controlHandle != platform::kInvalidHandle, c.handleOpen);
    EXPECT_EQ(device.pipeIsOpen(), c.handleOpen);
    EXPECT_EQ(firmwareBlocks(device) > 0 ? 1u : 0u, c.downloads);
    EXPECT_EQ(device.driverFlag(), c.flagAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Branches, OpenSequenceTest,
    ::testing::Values(
        OpenCase{"FlagSetFirmwarePresent", 0x55, 0xFF, false, 1, true, 0, 0x55},
        OpenCase{"FlagSetFirmwareLost", 0x55, 0x00, false, 1, true, 1, 0x55},
        OpenCase{"FlagClearDownloadsAndMarks", 0x00, 0xFF, false, 1, true, 1, 0x55},
        OpenCase{"DownloadFailureClosesTheHandle", 0x00, 0xFF, true, 0, false, 1, 0x00},
        OpenCase{"LostFirmwareDownloadFailureCloses", 0x55, 0x00, true, 0, false, 1, 0x55}),
    [](const auto& info) { return std::string(info.param.name); });

// Only a regular file is a firmware image: a FIFO (whose open would wait for
// a writer) or a directory is a missing image, and the open fails.
TEST_F(OpenSequenceTest, AFirmwareImageThatIsNoFileFailsTheOpen) {
    struct Case {
        const char* what;
        void (*make)(const std::filesystem::path& path);
    };
    const Case cases[] = {
#ifndef _WIN32  // Windows has no FIFO in its file system
        {"fifo", [](const std::filesystem::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
#endif
        {"directory", [](const std::filesystem::path& path) { std::filesystem::create_directory(path); }},
    };
    ScannerAnswers answers;
    answers.driverFlag = 0x00;  // the image must be downloaded
    ScriptedDevice& device = attachScanner(answers);
    for (const Case& c : cases) {
        std::filesystem::remove_all(firmwareImage());
        c.make(firmwareImage());
        EXPECT_EQ(kr4v_open(), 0) << c.what;
        EXPECT_EQ(defaultState().controlHandle, platform::kInvalidHandle) << c.what;
        EXPECT_EQ(firmwareBlocks(device), 0u) << c.what;
        EXPECT_EQ(device.driverFlag(), 0x00) << c.what;
    }
}

TEST_F(OpenSequenceTest, NoScannerAfterTenAttemptsOneHundredMillisecondsApart) {
    const uint64_t before = fakeClock->totalSleptMs();
    EXPECT_EQ(kr4v_open(), 0);
    EXPECT_EQ(defaultState().controlHandle, platform::kInvalidHandle);
    const uint64_t slept = fakeClock->totalSleptMs() - before;
    // Ten pauses of 100 ms, plus the transport's short pause per attempt.
    EXPECT_GE(slept, 1000u);
    EXPECT_LT(slept, 1100u);
}

TEST_F(OpenSequenceTest, FailedFlagReadStillAsksTheScannerAndReturnsItsZero) {
    ScannerAnswers answers;
    ScriptedDevice& device = attachScanner(answers);
    device.failControlCode(kFlagRead);
    EXPECT_EQ(kr4v_open(), 0);
    EXPECT_NE(defaultState().controlHandle, platform::kInvalidHandle);
    EXPECT_EQ(requestsOf(device, kBlockWrite, 0x70), 1u);
}

TEST_F(OpenSequenceTest, ReopeningClosesTheHandleHeldBefore) {
    ScannerAnswers answers;
    attachScanner(answers);
    ASSERT_EQ(kr4v_open(), 1);
    const platform::Handle first = defaultState().controlHandle;
    ASSERT_EQ(kr4v_open(), 1);
    EXPECT_NE(defaultState().controlHandle, first);
    EXPECT_FALSE(platform::closeHandle(first));  // already closed by the reopen
}

TEST_F(OpenSequenceTest, CloseReleasesHandleAndMapsAndKeepsResultWhenClosed) {
    ScannerAnswers answers;
    ScriptedDevice& device = attachScanner(answers);
    ASSERT_EQ(kr4v_open(), 1);
    ASSERT_NE(prepareScanSession(defaultState()), nullptr);
    releaseScanBuffers(defaultState());
    EXPECT_EQ(kr4v_close(), 1);
    EXPECT_FALSE(device.pipeIsOpen());
    EXPECT_EQ(defaultState().pixelMapsAllocated, 0);
    EXPECT_EQ(defaultState().pixelMapStorage, nullptr);

    defaultState().lastResult = 0;
    EXPECT_EQ(kr4v_close(), 0);  // nothing open: the previous result stays
}

}  // namespace
}  // namespace kr4v::testing
