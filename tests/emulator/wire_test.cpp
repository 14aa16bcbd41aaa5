// The virtual scanner's control pipe: answers per sub-channel and code, the
// driver flag, stored registers, fault injection and the record of frames.
#include <gtest/gtest.h>

#include "emulator/virtual_scanner.h"
#include "emulator/wire_client.h"

namespace kr4v::virt {
namespace {

using testing::Frame;
using testing::WireClient;

// One command code and the first status byte expected for it without and with firmware loaded.
struct CodeCase {
    uint8_t code;
    uint8_t statusWithout;  // without firmware
    uint8_t statusWith;     // with firmware
};

// Scanner commands need the firmware; the size command belongs to the
// loader and is refused here only because no image was transferred.
constexpr CodeCase kCommandCases[] = {
    {command::kStatus, kStatusRefused, kStatusAccepted},
    {command::kIdentify, kStatusRefused, kStatusAccepted},
    {command::kPower, kStatusRefused, kStatusAccepted},
    {command::kTestMode, kStatusRefused, kStatusAccepted},
    {command::kPark, kStatusRefused, kStatusAccepted},
    {command::kAdapterMove, kStatusRefused, kStatusAccepted},
    {command::kAfe, kStatusRefused, kStatusAccepted},
    {command::kExposure, kStatusRefused, kStatusAccepted},
    {command::kStartScan, kStatusRefused, kStatusRefused},  // no window programmed
    {command::kStartData, kStatusRefused, kStatusRefused},  // no scan started
    {command::kScanWindow, kStatusRefused, kStatusRefused},  // all-zero window
    {command::kFirmwareSize, kStatusRefused, kStatusRefused},
    {0x99, kStatusRefused, kStatusRefused},
};

TEST(WireTest, CommandStatusWithAndWithoutFirmware) {
    for (bool withFirmware : {false, true}) {
        // The empty option string attaches the default scanner, which reports no firmware (see the
        // next test). The firmware variant also sets the carriage-speed and warm-up-ms options.
        AttachedScanner scanner(withFirmware ? "firmware=1,carriage-speed=1000000,warmup-ms=0" : "");
        ASSERT_TRUE(scanner.attached());
        WireClient client(scanner.id());
        ASSERT_TRUE(client.isOpen());
        for (const CodeCase& c : kCommandCases) {
            // Only the code byte is supplied and the rest of the frame is zero, which is why the
            // scan-window command carries an all-zero window here.
            const auto answer = client.exchange(SubChannel::Commands, {c.code});
            ASSERT_TRUE(answer) << int(c.code);
            EXPECT_EQ((*answer)[0], withFirmware ? c.statusWith : c.statusWithout)
                << "code " << int(c.code) << " firmware " << withFirmware;
        }
    }
}

TEST(WireTest, BlocksAndFlagAnswerWithoutFirmware) {
    AttachedScanner scanner;
    WireClient client(scanner.id());
    const auto state = client.block(block::kFirmwareState);
    ASSERT_TRUE(state);
    EXPECT_EQ((*state)[0], kStatusAccepted);
    // Byte 2 of the firmware-state block reads 0 on a scanner without firmware; with firmware it
    // reads kFirmwarePresent (next test).
    EXPECT_EQ((*state)[2], 0x00);
    const auto stop = client.block(block::kStop);
    ASSERT_TRUE(stop);
    EXPECT_EQ((*stop)[0], kStatusAccepted);
    const auto unknown = client.block(0x55);
    ASSERT_TRUE(unknown);
    EXPECT_EQ((*unknown)[0], kStatusRefused);

    auto flag = client.exchange(SubChannel::DriverFlag, {flag::kGet});
    ASSERT_TRUE(flag);
    EXPECT_EQ((*flag)[0], kStatusAccepted);
    EXPECT_EQ((*flag)[1], 0x00);
    // The set request carries its value in byte 2, and the following get must return that value in
    // byte 1.
    ASSERT_TRUE(client.exchange(SubChannel::DriverFlag, {flag::kSet, 0, 0x55}));
    flag = client.exchange(SubChannel::DriverFlag, {flag::kGet});
    EXPECT_EQ((*flag)[1], 0x55);
    EXPECT_EQ(scanner->driverFlag(), 0x55);
    // Any flag code other than get or set is refused.
    EXPECT_EQ((*client.exchange(SubChannel::DriverFlag, {0x07}))[0], kStatusRefused);
}

TEST(WireTest, IdentificationAndStatusCarryTheirBytes) {
    AttachedScanner scanner("firmware=1,id1=0x1111,id2=0x2222,id3=0x1234,id4=9,id5=0xA1B2C3D4");
    WireClient client(scanner.id());
    const auto id = client.exchange(SubChannel::Commands, {command::kIdentify});
    ASSERT_TRUE(id);
    const Frame& f = *id;
    EXPECT_EQ(testing::le16(f, 2), 0x1111);
    EXPECT_EQ(testing::le16(f, 4), 0x2222);
    EXPECT_EQ(testing::le16(f, 6), 0x1234);
    EXPECT_EQ(testing::le16(f, 8), 9);
    // The 32-bit id5 is stored little-endian in bytes 10–13: byte 10 holds the low byte 0xD4 and
    // byte 13 the high byte 0xA1.
    EXPECT_EQ(f[10], 0xD4);
    EXPECT_EQ(f[13], 0xA1);

    const auto status = client.exchange(SubChannel::Commands, {command::kStatus});
    EXPECT_EQ((*status)[3], kStateReady);
    // Bit 1 of status byte 4 must be set.
    EXPECT_EQ((*status)[4] & 2, 2) << "carriage at home";
    const auto fw = client.block(block::kFirmwareState);
    EXPECT_EQ((*fw)[2], kFirmwarePresent);
}

TEST(WireTest, RegistersKeepWhatWasSent) {
    AttachedScanner scanner("firmware=1");
    WireClient client(scanner.id());
    client.exchange(SubChannel::Commands, {command::kAfe, 0, 30, 44, 31, 45, 29, 63});
    // Six little-endian 16-bit values from byte 2: {4,0}=4, {0x57,1}=343, {4,0}=4, {200,0}=200,
    // {4,0}=4, {0x10,0x27}=10000.
    client.exchange(SubChannel::Commands, {command::kExposure, 0, 4, 0, 0x57, 1, 4, 0, 200, 0, 4, 0, 0x10, 0x27});
    client.exchange(SubChannel::Commands, {command::kTestMode, 0, 3});
    const ScannerSnapshot s = scanner->snapshot();
    EXPECT_EQ(s.afe, (std::array<uint8_t, 6>{30, 44, 31, 45, 29, 63}));
    EXPECT_EQ(s.exposure, (std::array<uint16_t, 6>{4, 343, 4, 200, 4, 10000}));
    EXPECT_EQ(s.testMode, 3);
}

TEST(WireTest, BusyAnswersDoNotRunTheRequest) {
    AttachedScanner scanner("firmware=1");
    WireClient client(scanner.id());
    // The next two test-mode requests are answered busy, and the snapshot shows that neither of
    // them stored its value.
    scanner->answerBusy(2, command::kTestMode);
    for (int i = 0; i < 2; ++i) {
        const auto busy = client.exchange(SubChannel::Commands, {command::kTestMode, 0, 3});
        EXPECT_EQ((*busy)[0], kStatusBusy);
        EXPECT_EQ(scanner->snapshot().testMode, 0);
    }
    // Other commands are not affected by a rule for one code.
    EXPECT_EQ((*client.exchange(SubChannel::Commands, {command::kStatus}))[0], kStatusAccepted);
    // The third request is accepted once the two busy answers are used up, and only now is the
    // test mode stored.
    EXPECT_EQ((*client.exchange(SubChannel::Commands, {command::kTestMode, 0, 3}))[0], kStatusAccepted);
    EXPECT_EQ(scanner->snapshot().testMode, 3);
}

TEST(WireTest, BusyAndRefusalFromOptions) {
    AttachedScanner scanner("firmware=1,busy=1,refuse=0x2E");
    WireClient client(scanner.id());
    // busy=1 makes exactly one answer busy; the same status request sent again is accepted.
    EXPECT_EQ((*client.exchange(SubChannel::Commands, {command::kStatus}))[0], kStatusBusy);
    EXPECT_EQ((*client.exchange(SubChannel::Commands, {command::kStatus}))[0], kStatusAccepted);
    // A refusal from the options lasts across repeated requests until clearFaults removes it.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ((*client.exchange(SubChannel::Commands, {command::kIdentify}))[0], kStatusRefused);
    scanner->clearFaults();
    EXPECT_EQ((*client.exchange(SubChannel::Commands, {command::kIdentify}))[0], kStatusAccepted);
}

TEST(WireTest, RefusalOnABlockSubChannel) {
    AttachedScanner scanner("firmware=1");
    WireClient client(scanner.id());
    // A single refusal of the keys block, so the second keys block is accepted.
    scanner->refuse(block::kKeys, 1, SubChannel::Blocks);
    EXPECT_EQ((*client.block(block::kKeys))[0], kStatusRefused);
    EXPECT_EQ((*client.block(block::kKeys))[0], kStatusAccepted);
}

TEST(WireTest, FailedControlCalls) {
    AttachedScanner scanner("firmware=1");
    WireClient client(scanner.id());
    const uint32_t readCode = kSubChannelCodes[0].read;
    // Only one read fails: the first exchange succeeds, the second fails and the third succeeds
    // again.
    scanner->failControl(readCode, 1, 1);  // the second response read fails
    EXPECT_TRUE(client.exchange(SubChannel::Commands, {command::kStatus}));
    EXPECT_FALSE(client.exchange(SubChannel::Commands, {command::kStatus}));
    EXPECT_TRUE(client.exchange(SubChannel::Commands, {command::kStatus}));

    // Frames of another size, codes the driver does not know, and a response
    // read before any request fail as well.
    uint32_t returned = 7;
    // A 10-byte frame sent on the commands write code is rejected because it is not a full frame.
    uint8_t shortFrame[10] = {command::kStatus, 1};
    EXPECT_FALSE(platform::deviceControl(client.handle(), kSubChannelCodes[0].write, shortFrame, 10, nullptr, 0,
                                         &returned));
    EXPECT_FALSE(platform::deviceControl(client.handle(), 0x228060, shortFrame, 10, nullptr, 0, &returned));
    Frame out{};
    EXPECT_FALSE(platform::deviceControl(client.handle(), kSubChannelCodes[2].read, nullptr, 0, out.data(), 64,
                                         &returned));
    // returned started at 7, so this shows that the failed call wrote 0 to it.
    EXPECT_EQ(returned, 0u);
}

TEST(WireTest, RecordHoldsEveryFrameAsSent) {
    AttachedScanner scanner("firmware=1");
    WireClient client(scanner.id());
    scanner->clearRecord();
    client.exchange(SubChannel::Commands, {command::kTestMode, 0xAA, 3});
    client.block(block::kKeys);
    const auto controls = scanner->controls();
    // Two control calls per exchange, a write and a read, and the block is one more exchange,
    // giving four.
    ASSERT_EQ(controls.size(), 4u);
    EXPECT_EQ(controls[0].controlCode, kSubChannelCodes[0].write);
    EXPECT_EQ(controls[1].controlCode, kSubChannelCodes[0].read);
    EXPECT_EQ(controls[1].output.size(), 64u);
    const auto frames = scanner->requests(SubChannel::Commands);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0][0], command::kTestMode);
    EXPECT_EQ(frames[0][1], 1);  // the client's framing, not the caller's 0xAA
    EXPECT_EQ(frames[0][2], 3);
    // The blocks record keeps only the code of each block request.
    EXPECT_EQ(scanner->commandCodes(SubChannel::Blocks), std::vector<uint8_t>{block::kKeys});
}

TEST(WireTest, KeysPressedAreReportedOnceAndHeldKeysUntilReleased) {
    AttachedScanner scanner;
    WireClient client(scanner.id());
    scanner->pressKey(0x10);
    // A pressed key appears in byte 2 once and then clears; held keys are reported on every read
    // until holdKeys(0).
    EXPECT_EQ((*client.block(block::kKeys))[2], 0x10);
    EXPECT_EQ((*client.block(block::kKeys))[2], 0x00);
    scanner->holdKeys(0x04);
    EXPECT_EQ((*client.block(block::kKeys))[2], 0x04);
    EXPECT_EQ((*client.block(block::kKeys))[2], 0x04);
    scanner->holdKeys(0);
    EXPECT_EQ((*client.block(block::kKeys))[2], 0x00);
}

TEST(WireTest, OpensAndOptions) {
    AttachedScanner scanner;
    const std::string path = testing::interfacePathOf(scanner.id());
    ASSERT_FALSE(path.empty());
    // Only pipe 00 opens: pipe 07 is refused even before refuseOpen is set.
    EXPECT_EQ(platform::openPath((path + "\\PIPE07").c_str(), true), platform::kInvalidHandle);
    // With both flags set, opening the bare interface path and opening pipe 00 are both refused.
    scanner->refuseOpen(true, true);
    EXPECT_EQ(platform::openPath(path.c_str(), false), platform::kInvalidHandle);
    EXPECT_EQ(platform::openPath((path + "\\PIPE00").c_str(), true), platform::kInvalidHandle);

    // attach returns -1 for each of these: an unknown key, a value that is not a number,
    // out-of-range values such as firmware=2, id1=0x10000 and replay=65536, and a key with no
    // value.
    for (const char* bad : {"nonsense=1", "busy=x", "firmware=2", "id1=0x10000", "arrangement=6", "flag",
                            "replay=x", "replay=65536"})
        EXPECT_EQ(VirtualScanner::attach(bad), -1) << bad;
}

}  // namespace
}  // namespace kr4v::virt
