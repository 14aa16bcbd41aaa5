/*
 * Checks the control-channel exchange routines against a ScriptedDevice that records each
 * device-control call (code, input bytes, output length) and answers from a queue or a responder.
 * Each exchange writes a 64-byte request frame with no output, then reads a 64-byte answer; the
 * tests fix the frame's contents, the codes per sub-channel, resending on busy, the limits on
 * resending, and what a failure leaves in the caller's buffers. The fixture opens a pipe with kind
 * 4 before each test and closes it after. Cases that count calls from index 0 open a fresh device
 * of their own.
 */
#include "transport/control_channel.h"

#include <array>
#include <functional>
#include <vector>

#include "support/scripted_device.h"
#include "transport/control_codes.h"
#include "transport/device_discovery.h"
#include "transport_fixture.h"

namespace kr4v::testing {
namespace {

using Bytes = std::vector<uint8_t>;

class ControlChannelTest : public TransportTest {
protected:
    ControlChannelTest() {
        handle = openScannerPipe(transport, 4, 0, true);
        EXPECT_NE(handle, platform::kInvalidHandle);
    }
    ~ControlChannelTest() override { closeScanner(handle, 4); }

    // The request frames written and the number of write/read pairs.
    std::vector<Bytes> writtenFrames() const {
        std::vector<Bytes> frames;
        for (const auto& call : device.controlCalls()) {
            if (call.outputLength == 0) frames.push_back(call.input);
        }
        return frames;
    }

    ScriptedDevice device;
    platform::Handle handle = platform::kInvalidHandle;
};

// Values wrap modulo 256: first 0x80 and length 64 give 0x80 to 0xBF.
Bytes numbered(size_t length, uint8_t first) {
    Bytes bytes(length);
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(first + i);
    return bytes;
}

TEST_F(ControlChannelTest, FramesTheRequestAndCopiesTheAskedPartOfTheResponse) {
    struct Case {
        uint16_t requestLength;
        uint16_t responseLength;
    };
    // A 1-byte request with a full 64-byte response, 26 bytes with only 10 bytes wanted, and a
    // full 64-byte request with none wanted.
    for (const Case c : {Case{1, 64}, Case{26, 10}, Case{64, 0}}) {
        SCOPED_TRACE(c.requestLength);
        device.clearControlCalls();
        Bytes request = numbered(c.requestLength, 0x20);
        // Writing 0xEE into byte 1 shows that the frame's byte 1 is set to 1 whatever the caller
        // put there.
        if (request.size() > 1) request[1] = 0xEE;
        const Bytes answer = numbered(64, 0x80);
        Bytes answered = answer;
        answered[0] = kStatusAccepted;
        device.queueAnswer(answered);

        // The 0xAA fill shows any byte copied past responseLength, and count 99 shows whether
        // count was set.
        Bytes response(64, 0xAA);
        uint32_t count = 99;
        ASSERT_EQ(exchangeRequest(handle, 4, 0, request.data(), c.requestLength, response.data(),
                                  c.responseLength, &count),
                  1);

        Bytes expectedFrame(64, 0);
        std::copy(request.begin(), request.end(), expectedFrame.begin());
        // Byte 1 is 1 even for the 1-byte request, whose byte 1 lies in the zero padding.
        expectedFrame[1] = 1;
        const auto calls = device.controlCalls();
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0].code, 0x228040u);
        EXPECT_EQ(calls[0].input, expectedFrame);
        EXPECT_EQ(calls[0].outputLength, 0u);
        EXPECT_EQ(calls[1].code, 0x228044u);
        EXPECT_TRUE(calls[1].input.empty());
        EXPECT_EQ(calls[1].outputLength, 64u);

        // Only the asked part is copied, status byte included: for {26, 10}, bytes 0 to 9 come
        // from the answer and bytes 10 to 63 stay 0xAA; for {64, 0}, nothing is copied and count
        // is 0.
        EXPECT_EQ(count, c.responseLength);
        for (size_t i = 0; i < 64; ++i) {
            ASSERT_EQ(response[i], i < c.responseLength ? answered[i] : 0xAA) << "byte " << i;
        }
    }
}

TEST_F(ControlChannelTest, RequestAndResponseMayShareOneBuffer) {
    // A short answer: the rest of the read frame comes back as zeros, which block[3] shows.
    device.queueAnswer({0, 0x55, 0x66});
    Bytes block = numbered(64, 0x70);
    const Bytes sent = block;
    uint32_t count = 0;
    // Request and response share one buffer, yet the written frame still holds the original bytes,
    // so the frame is built before the answer is copied over the buffer.
    ASSERT_EQ(exchangeOnBlockChannel(handle, 4, block.data(), 64, block.data(), 64, &count), 1);
    Bytes expectedFrame = sent;
    expectedFrame[1] = 1;
    EXPECT_EQ(writtenFrames().at(0), expectedFrame);
    EXPECT_EQ(block[1], 0x55);
    EXPECT_EQ(block[2], 0x66);
    EXPECT_EQ(block[3], 0);
}

TEST_F(ControlChannelTest, BusyAnswersResendTheSameFrameUntilAccepted) {
    // Two busy answers before the accepted one give three identical frames, six calls in all, and
    // count is the full 64.
    device.queueStatus(kStatusBusy, 2);
    device.queueAnswer({kStatusAccepted, 0x42});
    const Bytes request = numbered(14, 0x76);
    Bytes response(64);
    uint32_t count = 0;
    ASSERT_EQ(exchangeRequest(handle, 4, 0, request.data(), 14, response.data(), 64, &count), 1);
    const auto frames = writtenFrames();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[1], frames[0]);
    EXPECT_EQ(frames[2], frames[0]);
    EXPECT_EQ(device.controlCalls().size(), 6u);
    EXPECT_EQ(response[1], 0x42);
    EXPECT_EQ(count, 64u);
}

TEST_F(ControlChannelTest, AScannerThatStaysBusyEndsTheExchange) {
    struct Case {
        const char* name;
        uint64_t msPerAnswer;
        size_t expectedPairs;
    };
    // 1000 busy answers in a row, or busy answers spread over 30 s.
    for (const Case c : {Case{"count", 0, 1000}, Case{"time", 1000, 31}}) {
        SCOPED_TRACE(c.name);
        device.clearControlCalls();
        device.setResponder([&](const ScriptedDevice::ControlCall&, ScriptedDevice::Frame& out) {
            fakeClock->advanceMs(c.msPerAnswer);
            out[0] = kStatusBusy;
            return true;
        });
        const uint8_t request[1] = {0x17};
        Bytes response(64, 0xAA);
        uint32_t count = 99;
        // Giving up returns 0, zeroes count and leaves the response buffer as it was.
        EXPECT_EQ(exchangeRequest(handle, 4, 0, request, 1, response.data(), 64, &count), 0);
        EXPECT_EQ(writtenFrames().size(), c.expectedPairs);
        EXPECT_EQ(count, 0u);
        EXPECT_EQ(response, Bytes(64, 0xAA));
    }
}

TEST_F(ControlChannelTest, AFailedCallEndsTheExchangeAndLeavesTheResponseAlone) {
    struct Case {
        const char* name;
        size_t failingCall;
        size_t callsMade;
    };
    // Call 0 is the first write, 1 its read, 2 the resend after the busy answer, 3 that resend's
    // read; a failure at call n stops the exchange with n + 1 calls made.
    for (const Case c : {Case{"write", 0, 1}, Case{"read", 1, 2}, Case{"resend", 3, 4}}) {
        SCOPED_TRACE(c.name);
        ScriptedDevice fresh("fresh");
        // Each case on a device of its own, so call indices start at 0.
        const platform::Handle pipe = platform::openPath((fresh.path() + "\\PIPE00").c_str(), true);
        ASSERT_NE(pipe, platform::kInvalidHandle);
        // One busy answer makes the exchange resend, so calls 2 and 3 exist for the resend case.
        fresh.queueStatus(kStatusBusy);
        fresh.failControlCall(c.failingCall);

        const uint8_t request[4] = {0x43, 0, 0, 0};
        Bytes response(64, 0xAA);
        uint32_t count = 99;
        EXPECT_EQ(exchangeRequest(pipe, 4, 0, request, 4, response.data(), 64, &count), 0);
        EXPECT_EQ(fresh.controlCalls().size(), c.callsMade);
        EXPECT_EQ(count, 0u);
        EXPECT_EQ(response, Bytes(64, 0xAA));
        platform::closeHandle(pipe);
    }
}

TEST_F(ControlChannelTest, LengthsOutsideTheFrameAreRefusedBeforeAnyCall) {
    const Bytes request(65, 0x20);
    Bytes response(65);
    uint32_t count = 0;
    // A request of 0 or more than 64 bytes, or a response length over 64, returns 0 before any
    // device call.
    EXPECT_EQ(exchangeRequest(handle, 4, 0, request.data(), 0, response.data(), 64, &count), 0);
    EXPECT_EQ(exchangeRequest(handle, 4, 0, request.data(), 65, response.data(), 64, &count), 0);
    EXPECT_EQ(exchangeRequest(handle, 4, 0, request.data(), 64, response.data(), 65, &count), 0);
    EXPECT_TRUE(device.controlCalls().empty());
}

TEST_F(ControlChannelTest, SubChannelsUseTheirCodes) {
    using Exchange = std::function<int32_t(platform::Handle, int32_t, const uint8_t*, uint16_t,
                                           uint8_t*, uint16_t, uint32_t*)>;
    // Binding a selector gives exchangeRequest the same signature as the two channel routines, so
    // all six cases run through one loop.
    auto onChannel = [](uint8_t selector) -> Exchange {
        return [selector](platform::Handle h, int32_t kind, const uint8_t* request, uint16_t length,
                          uint8_t* response, uint16_t responseLength, uint32_t* count) {
            return exchangeRequest(h, kind, selector, request, length, response, responseLength,
                                   count);
        };
    };
    struct Case {
        const char* name;
        Exchange exchange;
        uint32_t writeCode;
        uint32_t readCode;
    };
    // Selector 0 and unknown selector 7 both use the command codes, 1 uses the block codes and 2
    // the driver codes; the two routines match selectors 1 and 2.
    const Case cases[] = {
        {"commands", onChannel(0), 0x228040, 0x228044},
        {"unknown selector", onChannel(7), 0x228040, 0x228044},
        {"blocks", onChannel(1), 0x228048, 0x22804C},
        {"driver flag", onChannel(2), 0x228050, 0x228054},
        {"block channel routine", exchangeOnBlockChannel, 0x228048, 0x22804C},
        {"driver channel routine", exchangeOnDriverChannel, 0x228050, 0x228054},
    };
    for (const Case& c : cases) {
        for (const bool fail : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (fail ? " failing" : ""));
            ScriptedDevice fresh("fresh");
            const platform::Handle pipe =
                platform::openPath((fresh.path() + "\\PIPE00").c_str(), true);
            // A failing read still leaves two calls recorded, the write and the attempted read,
            // and the exchange returns 0.
            if (fail) fresh.failControlCode(c.readCode);
            const uint8_t request[1] = {0x00};
            Bytes response(64);
            uint32_t count = 0;
            EXPECT_EQ(c.exchange(pipe, 4, request, 1, response.data(), 64, &count), fail ? 0 : 1);
            const auto calls = fresh.controlCalls();
            ASSERT_EQ(calls.size(), 2u);
            EXPECT_EQ(calls[0].code, c.writeCode);
            EXPECT_EQ(calls[1].code, c.readCode);
            platform::closeHandle(pipe);
        }
    }
}

TEST_F(ControlChannelTest, DriverFlagIsWrittenAndReadOnItsSubChannel) {
    Bytes set(64, 0);
    // Byte 0 at 1 with the value in byte 2 sets the device's driver flag; a frame with byte 0 at 0
    // reads the flag back into response byte 1.
    set[0] = 0x01;
    set[2] = 0x55;
    Bytes response(64);
    uint32_t count = 0;
    ASSERT_EQ(exchangeOnDriverChannel(handle, 4, set.data(), 64, response.data(), 64, &count), 1);
    EXPECT_EQ(device.driverFlag(), 0x55);
    const Bytes get(64, 0);
    ASSERT_EQ(exchangeOnDriverChannel(handle, 4, get.data(), 64, response.data(), 64, &count), 1);
    EXPECT_EQ(response[0], kStatusAccepted);
    EXPECT_EQ(response[1], 0x55);
}

TEST_F(ControlChannelTest, FirmwareBlockCodeAndLengthComeFromTheLengthWord) {
    struct Case {
        uint16_t lengthWord;
        uint32_t code;
        size_t bytes;
    };
    const Bytes image = numbered(16384, 0);
    // The low 14 bits give the length (0x5000 gives 4096, 0xFFFF gives 16383). The top two bits
    // pick the code: 01 gives 0x22802C, 10 gives 0x228034, and both 00 and 11 give 0x228024. The
    // 16384-byte image covers the largest length.
    const Case cases[] = {{0x5000, 0x22802C, 4096}, {0x8000, 0x228034, 0},
                          {0x0040, 0x228024, 64}, {0xFFFF, 0x228024, 16383}};
    for (const Case c : cases) {
        SCOPED_TRACE(c.lengthWord);
        device.clearControlCalls();
        uint32_t count = 99;
        // The download is one write with no read, so count ends at 0.
        EXPECT_EQ(ZQDownloadFirmware(handle, 4, image.data(), c.lengthWord, &count), 1);
        const auto calls = device.controlCalls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].code, c.code);
        EXPECT_EQ(calls[0].input, Bytes(image.begin(), image.begin() + c.bytes));
        EXPECT_EQ(calls[0].outputLength, 0u);
        EXPECT_EQ(count, 0u);
    }

    device.clearControlCalls();
    // Kind 5 is refused before any call, and a failing write code makes the download return 0.
    EXPECT_EQ(ZQDownloadFirmware(handle, 5, image.data(), 0x5000, nullptr), 0);
    EXPECT_TRUE(device.controlCalls().empty());
    device.failControlCode(0x22802C);
    EXPECT_EQ(ZQDownloadFirmware(handle, 4, image.data(), 0x5000, nullptr), 0);
}

}  // namespace
}  // namespace kr4v::testing
