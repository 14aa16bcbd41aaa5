// TestEntry: each request, with and without an open connection.
#include "interface/interface_fixture.h"

namespace kr4v::testing {
namespace {

class TestEntryTest : public InterfaceTest {
protected:
    // SetUp attaches a scripted scanner that answers from `answers`, so a test changes `answers`
    // fields before calling TestEntry to steer the replies.
    void SetUp() override { device = &attachScanner(answers); }
    ScannerAnswers answers;
    ScriptedDevice* device = nullptr;
};

// Request 1 returns 1, loads firmware blocks through an open connection, enters test mode and
// leaves the handle open.
TEST_F(TestEntryTest, ReadyRequestOpensLoadsAndLeavesTheConnectionOpen) {
    answers.driverFlag = 0;
    device->setDriverFlag(0);
    EXPECT_EQ(TestEntry(1, nullptr), 1);
    EXPECT_NE(defaultState().controlHandle, platform::kInvalidHandle);
    EXPECT_GT(firmwareBlocks(*device), 0u);
    EXPECT_EQ(device->driverFlag(), 0);  // the flag is neither read nor set
    EXPECT_EQ(defaultState().testModeEntered, 1);
}

TEST_F(TestEntryTest, BusyRequestAnswersOneWhileTheScannerIsBusy) {
    struct Case {
        uint8_t busyState;
        int32_t result;
    };
    // Each case pairs a busy state with the expected result: busy states 1 and 3 give 1, and 0
    // gives 0. The handle stays open in all three.
    for (const Case& c : {Case{1, 1}, Case{3, 1}, Case{0, 0}}) {
        answers.busyState = c.busyState;
        EXPECT_EQ(TestEntry(56, nullptr), c.result) << int(c.busyState);
        EXPECT_NE(defaultState().controlHandle, platform::kInvalidHandle);  // left open
    }
}

TEST_F(TestEntryTest, RequestsWithoutEffectOpenAndCloseAgain) {
    // Requests 0, 57 and 0x10000 + 1000 all return 1 but close the connection again, so neither
    // the handle nor the pipe is left open.
    for (uint32_t request : {0u, 57u, 0x10000u + 1000u}) {
        EXPECT_EQ(TestEntry(request, nullptr), 1) << request;
        EXPECT_EQ(defaultState().controlHandle, platform::kInvalidHandle) << request;
        EXPECT_FALSE(device->pipeIsOpen());
    }
}

TEST_F(TestEntryTest, SwitchesOfTheScanPath) {
    uint16_t skip = 2;
    TestEntry(30, &skip);
    EXPECT_EQ(defaultState().skipShading, 2);

    uint8_t pace = 0xFF;
    TestEntry(31, &pace);
    // The byte 0xFF comes back as -1, which shows that the pace is read as a signed byte. Request
    // 31 also sets directReadMode to 1.
    EXPECT_EQ(defaultState().directReadPace, -1);
    EXPECT_EQ(defaultState().directReadMode, 1);
}

TEST_F(TestEntryTest, TestModeCommandsAndKeys) {
    ASSERT_EQ(kr4v_open(), 1);
    device->clearControlCalls();
    EXPECT_EQ(TestEntry(5, nullptr), 1);
    EXPECT_EQ(TestEntry(6, nullptr), 1);
    std::vector<uint8_t> modes;
    for (const auto& call : device->controlCalls()) {
        // Collects the third byte of each command write that starts with 0x25. Requests 5 and 6
        // must send modes 0 and then 3.
        if (call.code == kCommandWrite && call.input[0] == 0x25) modes.push_back(call.input[2]);
    }
    EXPECT_EQ(modes, (std::vector<uint8_t>{0, 3}));

    // With 4 in the reply's byte 2, request 7 must report key 2.
    answers.blockReplyByte2 = 4;
    uint8_t key = 0;
    EXPECT_EQ(TestEntry(7, &key), 1);
    EXPECT_EQ(key, 2);
    EXPECT_NE(defaultState().controlHandle, platform::kInvalidHandle);  // opened by _Open: stays
}

TEST_F(TestEntryTest, NoScannerReturnsZeroBeforeTheRequest) {
    unplugAll();
    uint16_t skip = 1;
    // With no scanner, TestEntry returns 0 before it stores anything, so skipShading keeps 0.
    EXPECT_EQ(TestEntry(30, &skip), 0);
    EXPECT_EQ(defaultState().skipShading, 0);
}

TEST_F(TestEntryTest, AfterAnyRequestNoDefaultGammaIsBuilt) {
    TestEntry(0, nullptr);
    ASSERT_EQ(kr4v_open(), 1);
    ScanParameters p{};
    p.right = 300;
    p.bottom = 300;
    p.resolution = 300;
    p.scanMode = 1;
    ASSERT_EQ(SetParameters(&p), 1);
    // After one TestEntry call, SetParameters no longer builds a default gamma table.
    EXPECT_EQ(defaultState().gammaTable, nullptr);
}

}  // namespace
}  // namespace kr4v::testing
