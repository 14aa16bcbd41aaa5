// GetDeviceInfo, PowerControl and GetKeyStatus against the scripted scanner.
#include <cstring>

#include "interface/device_services.h"
#include "interface/interface_fixture.h"

namespace kr4v::testing {
namespace {

// Each test starts with an open connection to the scripted scanner and an emptied log of control
// calls, so every count taken later covers only the test's own requests.
class DeviceServicesTest : public InterfaceTest {
protected:
    void SetUp() override {
        // The responder keeps a reference to this fixture's answers, so a test can change them
        // between cases and the next query sees the new values.
        device = &attachScanner(answers);
        ASSERT_EQ(kr4v_open(), 1);
        device->clearControlCalls();
    }
    ScannerAnswers answers;
    ScriptedDevice* device = nullptr;
};

TEST_F(DeviceServicesTest, IdentificationIsLowerCaseHexInBytes32To35) {
    struct Case {
        uint16_t id;
        uint8_t text[4];
    };
    // Each id becomes lower-case hex in byte 32 onwards, left aligned with no leading zeros and
    // zero padding: 0xA gives 'a' then three zeros, and 0 gives a single '0'.
    const Case cases[] = {{0x1234, {'1', '2', '3', '4'}}, {0xA, {'a', 0, 0, 0}},
                          {0x100, {'1', '0', '0', 0}}, {0xBEEF, {'b', 'e', 'e', 'f'}}, {0, {'0', 0, 0, 0}}};
    for (const Case& c : cases) {
        answers.id3 = c.id;
        DeviceInfoRecord record;
        // The 0xEE fill makes any field the call leaves unwritten show up as a mismatch.
        std::memset(&record, 0xEE, sizeof record);
        EXPECT_EQ(GetDeviceInfo(&record), 1);
        EXPECT_EQ(+record.status, statusOk);
        EXPECT_EQ(+record.kind, 2);
        EXPECT_EQ(+record.blockLength, 96);
        const uint8_t flags[8] = {0, 0, 1, 8, 8, 0, 0, 0};
        EXPECT_EQ(std::memcmp(record.flags, flags, 8), 0);
        const uint8_t* block = record.infoBlock;  // packed field: copy before use
        // The record points at the default state's own block rather than a copy, so every case
        // reads the same storage, rewritten from the current id3.
        ASSERT_EQ(block, defaultState().deviceInfoBlock.data());
        EXPECT_EQ(std::memcmp(block + 32, c.text, 4), 0) << std::hex << c.id;
        for (int i = 0; i < 96; ++i) {
            if (i < 32 || i > 35) {
                EXPECT_EQ(block[i], 0) << i;
            }
        }
    }
}

TEST_F(DeviceServicesTest, PowerCommandOnlyOnRequestOne) {
    // Requests 0 and 2 send nothing; only 1 sends command 0x10, and it runs last so the earlier
    // cases see an empty log.
    for (uint8_t requestByte : {0, 2, 1}) {
        device->clearControlCalls();
        PowerRecord record{0xEEEE, requestByte};
        EXPECT_EQ(PowerControl(&record), 1);
        EXPECT_EQ(+record.status, statusOk);
        EXPECT_EQ(requestsOf(*device, kCommandWrite, 0x10), requestByte == 1 ? 1u : 0u);
    }
}

TEST_F(DeviceServicesTest, KeyCodesAreMappedAndTheHandleClosed) {
    struct Case {
        uint8_t reply, key;
    };
    // Single bits map to keys (1 to 16, 2 to 4, 4 to 2, 8 to 8, 16 to 1); two bits together, no
    // bit, or the unlisted bit 32 all give 0.
    const Case cases[] = {{1, 16}, {2, 4}, {4, 2}, {8, 8}, {16, 1}, {3, 0}, {0, 0}, {32, 0}};
    for (const Case& c : cases) {
        answers.blockReplyByte2 = c.reply;
        uint8_t key = 0xEE;
        EXPECT_EQ(GetKeyStatus(&key), 1);
        EXPECT_EQ(key, c.key) << int(c.reply);
        EXPECT_EQ(defaultState().controlHandle, platform::kInvalidHandle);
        EXPECT_FALSE(device->pipeIsOpen());
    }
    // Each query sends one 0x74 block request, reopening the pipe that the previous query closed.
    EXPECT_EQ(requestsOf(*device, kBlockWrite, 0x74), std::size(cases));
}

TEST_F(DeviceServicesTest, FailedKeyQueryKeepsTheHandleOpenAndReturnsZero) {
    // When the block read fails, the call returns 0, the key keeps its fill, and the handle stays
    // open.
    device->failControlCode(kBlockRead);
    uint8_t key = 0xEE;
    EXPECT_EQ(GetKeyStatus(&key), 0);
    EXPECT_EQ(key, 0xEE);
    EXPECT_NE(defaultState().controlHandle, platform::kInvalidHandle);
}

}  // namespace
}  // namespace kr4v::testing
