// The command routines against a scripted scanner: the request frames they
// write, what they carry back, and how they report refusals.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <numeric>

#include "support/command_port_on.h"
#include "command_fixture.h"
#include "commands/command_set.h"

namespace kr4v::testing {
namespace {

using Call = std::function<int(platform::Handle)>;

// One row of the frame table: a routine bound to fixed arguments, and the exact padded request
// frame it must write.
struct FrameCase {
    const char* name;
    Call call;
    std::vector<uint8_t> frame;
};

// The bytes 100 to 163 in order. Any dropped or shifted byte changes the frame the routine writes.
std::array<uint8_t, 64> countingPayload() {
    std::array<uint8_t, 64> payload{};
    std::iota(payload.begin(), payload.end(), uint8_t{100});
    return payload;
}

// Only 62 of the 64 payload bytes fit after the two-byte header (command 0x7A, then 1). The frame
// therefore ends with bytes 100 to 161 and nothing is padded.
std::vector<uint8_t> userCommand64Frame() {
    std::vector<uint8_t> frame{0x7A, 1};
    for (int i = 0; i < 62; ++i) frame.push_back(static_cast<uint8_t>(100 + i));
    return frame;
}

// Header 0x25 and 1, then 58 bytes of 0xAB up to index 59 (resize to 60), then zeros to 64.
std::vector<uint8_t> miscControlFrame() {
    std::vector<uint8_t> frame{0x25, 1};
    frame.resize(60, 0xAB);
    return frameOf(frame);
}

TEST_F(CommandFixture, EachRoutineWritesItsRequestFrame) {
    // Both tables are static locals, so the capture-free lambdas in the case table can use them.
    static const auto payload = countingPayload();
    static const std::array<uint8_t, 64> filled = [] {
        std::array<uint8_t, 64> b{};
        b.fill(0xAB);
        return b;
    }();
    // In the AFE rows, positions two, four and six (the gains) go through encodeAfeGain, so 31, 32
    // and 52 are sent as 31, 44 and 63, while the other values pass through unchanged. Each
    // exposure value is sent as its leading byte, a zero, then the 16-bit value little-endian:
    // 0x1234 becomes 0x34, 0x12.
    const FrameCase cases[] = {
        {"SetAFEGain",
         [](platform::Handle h) { return ProcessCommandSetAFEGain(commandPortOn(h), 1, 2, 3, 4, 5, 6); },
         frameOf({0x22, 1, 1, 2, 3, 4, 5, 6})},
        {"setAfeOffsetsAndGains encodes gains only",
         [](platform::Handle h) { return setAfeOffsetsAndGains(commandPortOn(h), 40, 31, 41, 32, 42, 52); },
         frameOf({0x22, 1, 40, 31, 41, 44, 42, 63})},
        {"GetAllID", [](platform::Handle h) { return ProcessCommandGetAllID(commandPortOn(h), nullptr, nullptr, nullptr, nullptr, nullptr); },
         frameOf({0x2E, 1})},
        {"SetStartScan", [](platform::Handle h) { return ProcessCommandSetStartScan(commandPortOn(h)); },
         frameOf({0x43, 1})},
        {"SetExposureTime",
         [](platform::Handle h) { return ProcessCommandSetExposureTime(commandPortOn(h), 4, 0x1234, 4, 0x0500, 4, 0xFFFF); },
         frameOf({0x76, 1, 4, 0, 0x34, 0x12, 4, 0, 0x00, 0x05, 4, 0, 0xFF, 0xFF})},
        {"SendUserCommand, short payload",
         [](platform::Handle h) {
             // A four-byte payload lands right after the header and the rest of the frame stays
             // zero.
             const uint8_t p[] = {9, 8, 7, 6};
             return ProcessCommandSendUserCommand(commandPortOn(h), 0x69, p, 4, nullptr, 0);
         },
         frameOf({0x69, 1, 9, 8, 7, 6})},
        {"SendUserCommand, 64-byte payload sends bytes 0..61",
         [](platform::Handle h) { return ProcessCommandSendUserCommand(commandPortOn(h), 0x7A, payload.data(), 64, nullptr, 0); },
         userCommand64Frame()},
        {"SendUserCommand, null payload",
         [](platform::Handle h) { return ProcessCommandSendUserCommand(commandPortOn(h), 0x35, nullptr, 8, nullptr, 0); },
         frameOf({0x35, 1})},
        {"MiscControl sends 58 payload bytes",
         [](platform::Handle h) { return ProcessCommandMiscControl(commandPortOn(h), 0x25, filled.data(), nullptr); },
         miscControlFrame()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        device.clearControlCalls();
        // Leftovers of an earlier command must not travel with this one.
        commandPortOn(handle).commandRequest.fill(0xCC);
        // A null payload with a nonzero length still sends just the header, as the "null payload"
        // row expects.
        EXPECT_EQ(c.call(handle), 1);
        // onlyFrame also fails the case if the routine made more than one command write.
        EXPECT_EQ(onlyFrame(), c.frame);
    }
}

// Codes up to 31 are sent unchanged, codes 32 to 51 are sent 12 higher (32 → 44, 40 → 52), and
// anything from 52 up is capped at 63.
TEST_F(CommandFixture, AfeGainCodesAreEncodedByBand) {
    const std::pair<uint8_t, uint8_t> table[] = {{0, 0}, {31, 31}, {32, 44}, {40, 52},
                                                 {51, 63}, {52, 63}, {63, 63}, {255, 63}};
    for (const auto& [code, sent] : table) EXPECT_EQ(encodeAfeGain(code), sent) << int(code);
}

TEST_F(CommandFixture, GetAllIdCarriesBackFiveValuesOnlyWhenAccepted) {
    // Layout of the answer: status in byte 0, byte 1 ignored, four little-endian 16-bit values in
    // bytes 2–9, and one little-endian 32-bit value in bytes 10–13. For example, 0x01 and 0x02
    // give 0x0201.
    device.queueAnswer({0, 0xEE, 0x01, 0x02, 0x03, 0x04, 0x00, 0x01, 0xFF, 0xFF, 0x78, 0x56, 0x34, 0x12});
    uint16_t a = 0, b = 0, c = 0, d = 0;
    uint32_t e = 0;
    ASSERT_EQ(ProcessCommandGetAllID(commandPortOn(handle), &a, &b, &c, &d, &e), 1);
    EXPECT_EQ(a, 0x0201);
    EXPECT_EQ(b, 0x0403);
    EXPECT_EQ(c, 0x0100);
    EXPECT_EQ(d, 0xFFFF);
    EXPECT_EQ(e, 0x12345678u);

    // A refused answer (status 2) must leave all five outputs holding the values from the accepted
    // call above.
    device.queueAnswer({2, 0xEE, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
    EXPECT_EQ(ProcessCommandGetAllID(commandPortOn(handle), &a, &b, &c, &d, &e), 0);
    EXPECT_EQ(a, 0x0201);
    EXPECT_EQ(b, 0x0403);
    EXPECT_EQ(c, 0x0100);
    EXPECT_EQ(d, 0xFFFF);
    EXPECT_EQ(e, 0x12345678u);
}

// The reply is filled from answer byte 1 on, skipping the status byte. The number of bytes copied
// is the requested length minus one, up to 63: 64 → 63, 1 → 0, 2 → 1, 200 → 63. Since answer[i] is
// i, reply[i] should be i + 1.
TEST_F(CommandFixture, UserCommandCopiesResponseBytesAfterTheStatus) {
    std::vector<uint8_t> answer(64);
    std::iota(answer.begin(), answer.end(), uint8_t{0});
    struct Case {
        uint16_t length;
        std::size_t copied;
    };
    for (const Case c : {Case{64, 63}, Case{1, 0}, Case{2, 1}, Case{200, 63}}) {
        SCOPED_TRACE(c.length);
        device.queueAnswer(answer);
        std::array<uint8_t, 256> reply{};
        reply.fill(0xEE);
        ASSERT_EQ(ProcessCommandSendUserCommand(commandPortOn(handle), 0x10, nullptr, 0, reply.data(), c.length), 1);
        for (std::size_t i = 0; i < reply.size(); ++i) {
            EXPECT_EQ(reply[i], i < c.copied ? i + 1 : 0xEE) << i;
        }
    }
}

// The payload is taken into the request frame before the reply overwrites the same buffer. Bytes
// 0x34 and 0x12 are sent, and then shared is replaced by answer bytes 1–63, so shared[0] becomes 1
// and shared[62] becomes 63.
TEST_F(CommandFixture, PayloadAndReplyMayShareOneBuffer) {
    std::vector<uint8_t> answer(64);
    std::iota(answer.begin(), answer.end(), uint8_t{0});
    device.queueAnswer(answer);
    std::array<uint8_t, 64> shared{};
    shared[0] = 0x34;
    shared[1] = 0x12;
    ASSERT_EQ(ProcessCommandSendUserCommand(commandPortOn(handle), 0x74, shared.data(), 64, shared.data(), 64), 1);
    EXPECT_EQ(onlyFrame()[2], 0x34);
    EXPECT_EQ(onlyFrame()[3], 0x12);
    EXPECT_EQ(shared[0], 1);
    EXPECT_EQ(shared[62], 63);
    EXPECT_EQ(shared[63], 0);  // not part of the reply

    device.clearControlCalls();
    device.queueAnswer(answer);
    shared.fill(0x17);
    // MiscControl's last payload byte travels at frame index 59. Its reply is 58 bytes taken from
    // answer index 2 on, so shared[i] becomes i + 2.
    ASSERT_EQ(ProcessCommandMiscControl(commandPortOn(handle), 0x17, shared.data(), shared.data()), 1);
    EXPECT_EQ(onlyFrame()[59], 0x17);
    for (int i = 0; i < 58; ++i) EXPECT_EQ(shared[i], i + 2) << i;
    EXPECT_EQ(shared[58], 0x17);  // beyond the 58-byte reply
}

// The driver flag goes through kDriverWrite: a get writes 0 and 1, a set writes 1, 1 and the
// value. Neither touches the command-write code.
TEST_F(CommandFixture, DriverFlagIsReadAndWrittenOnItsOwnSubChannel) {
    device.setDriverFlag(0x55);
    uint8_t flag = 0;
    ASSERT_EQ(ProcessCommandAccessDriverFlag(commandPortOn(handle), kDriverFlagGet, &flag), 1);
    EXPECT_EQ(flag, 0x55);
    EXPECT_EQ(onlyFrame(kDriverWrite), frameOf({0x00, 1}));

    device.clearControlCalls();
    flag = 0x2A;
    ASSERT_EQ(ProcessCommandAccessDriverFlag(commandPortOn(handle), kDriverFlagSet, &flag), 1);
    EXPECT_EQ(onlyFrame(kDriverWrite), frameOf({0x01, 1, 0x2A}));
    EXPECT_EQ(device.driverFlag(), 0x2A);
    EXPECT_TRUE(framesWritten(kCommandWrite).empty());
}

// A refused get (status 2) must not copy the answer's byte 1 (0x00) into the caller's flag.
TEST_F(CommandFixture, RefusedReadOfDriverFlagKeepsTheCallersByte) {
    device.setResponder([](const ScriptedDevice::ControlCall&, ScriptedDevice::Frame& f) {
        f[0] = 2;
        f[1] = 0x00;
        return true;
    });
    uint8_t flag = 0x55;
    EXPECT_EQ(ProcessCommandAccessDriverFlag(commandPortOn(handle), kDriverFlagGet, &flag), 0);
    EXPECT_EQ(flag, 0x55);
}

struct MessageCase {
    const char* text;
    Call call;
};

// The text each routine posts when it fails in mode 2. Several routines post under a name other
// than their own, such as setCalibrationWindow, which reports as SetScanWindowN.
const MessageCase kMessageCases[] = {
    {"ProcessCommandSetAFEGain() Fail!",
     [](platform::Handle h) { return ProcessCommandSetAFEGain(commandPortOn(h, 2), 0, 0, 0, 0, 0, 0); }},
    {"ProcessCommandSetScanWindowN() Fail!",
     [](platform::Handle h) {
         return setCalibrationWindow(commandPortOn(h, 2),
                                     {.sensorPixels = 64, .linesToMove = 10, .xResolution = 600,
                                      .outputPixels = 64, .outputLines = 10, .channelLayout = 4,
                                      .sampleBits = 8, .kindField = 4, .windowBit6 = 1,
                                      .yResolution = 600});
     }},
    {"ProcessCommandSetStartScan() Fail!",
     [](platform::Handle h) { return ProcessCommandSetStartScan(commandPortOn(h, 2)); }},
    {"ProcessCommandSendUserCommand() Fail!",
     [](platform::Handle h) { return ProcessCommandSendUserCommand(commandPortOn(h, 2), 0x10, nullptr, 0, nullptr, 0); }},
    {"ProcessCommandAccessDriverFlag(GET) Fail!",
     [](platform::Handle h) {
         uint8_t flag = 0;
         return ProcessCommandAccessDriverFlag(commandPortOn(h, 2), kDriverFlagGet, &flag);
     }},
    {"ProcessCommandSendUserCommand(SET) Fail!",
     [](platform::Handle h) {
         uint8_t flag = 0x55;
         return ProcessCommandAccessDriverFlag(commandPortOn(h, 2), kDriverFlagSet, &flag);
     }},
    {"ProcessCommandGetAllID() Fail!",
     [](platform::Handle h) { return ProcessCommandGetAllID(commandPortOn(h, 2), nullptr, nullptr, nullptr, nullptr, nullptr); }},
    {"ProcessCommandSetExposureTime() Fail!",
     [](platform::Handle h) { return ProcessCommandSetExposureTime(commandPortOn(h, 2), 4, 1, 4, 1, 4, 1); }},
    {"ProcessCommandMiscControl() Fail!",
     [](platform::Handle h) { return ProcessCommandMiscControl(commandPortOn(h, 2), 0x24, nullptr, nullptr); }},
};

// Each exchange is refused with status 2. In mode 2 every routine posts exactly one message box,
// with its own text and the caption "VIZ.LIB".
TEST_F(CommandFixture, RefusalShowsTheRoutinesMessageUnderVizLibInMode2) {
    device.setResponder([](const ScriptedDevice::ControlCall&, ScriptedDevice::Frame& f) {
        f[0] = 2;
        return true;
    });
    for (const auto& c : kMessageCases) {
        SCOPED_TRACE(c.text);
        messages.clear();
        EXPECT_EQ(c.call(handle), 0);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, c.text);
        EXPECT_EQ(messages[0].caption, "VIZ.LIB");
    }
}

TEST_F(CommandFixture, MessageModeDecidesWhetherAFailureIsShown) {
    // The read half of every exchange fails: a transport failure, not a refusal.
    device.failControlCode(kCommandRead);
    int owner = 0;
    // Modes 1 and 2 show a transport failure, while modes 0, 3 and −1 show nothing.
    const std::pair<int32_t, std::size_t> modes[] = {{0, 0}, {1, 1}, {2, 1}, {3, 0}, {-1, 0}};
    for (const auto& [mode, shown] : modes) {
        SCOPED_TRACE(mode);
        messages.clear();
        EXPECT_EQ(ProcessCommandSetStartScan(commandPortOn(handle, mode, &owner)), 0);
        ASSERT_EQ(messages.size(), shown);
        if (shown) {
            // The message carries the owner pointer given to commandPortOn.
            EXPECT_EQ(messages[0].owner, &owner);
        }
    }
}

// If the read half fails, neither routine writes into the caller's reply buffer, so the 0xEE fill
// survives both calls.
TEST_F(CommandFixture, UnansweredCommandLeavesOutputsAlone) {
    device.failControlCode(kCommandRead);
    std::array<uint8_t, 64> reply{};
    reply.fill(0xEE);
    EXPECT_EQ(ProcessCommandMiscControl(commandPortOn(handle), 0x17, nullptr, reply.data()), 0);
    EXPECT_EQ(ProcessCommandSendUserCommand(commandPortOn(handle), 0x10, nullptr, 0, reply.data(), 64), 0);
    for (uint8_t b : reply) EXPECT_EQ(b, 0xEE);
}

}  // namespace
}  // namespace kr4v::testing
