// The 8-bit calibration capture against the scripted scanner: what it
// programs, where each plane line lands, and how a short or lost read ends
// it.

#include <gtest/gtest.h>

#include <vector>

#include "calibration/capture_fixture.h"
#include "calibration/line_capture.h"

namespace kr4v {
namespace {

using testing::ScriptedDevice;

class LineCaptureTest : public testing::CaptureFixture {
protected:
    // The calibration window: 2 lines of 5120 pixels at 600 dpi.
    CaptureRequest request(uint8_t dark) {
        CaptureRequest r;
        r.startLine = 37;
        r.lineCount = 2;
        r.bufferRed = red.data();
        r.bufferGreen = green.data();
        r.bufferBlue = blue.data();
        r.bufferBytes = 10240;
        r.afe = {20, 40, 21, 31, 22, 52};
        r.startPixel = 0;
        r.dark = dark;
        r.optionBit0 = 1;
        r.optionBit1 = 0;
        r.optionBit2 = 1;
        r.pixelCount = 5120;
        return r;
    }
    // Six plane lines; line k holds k + 1 in every byte.
    void streamSixLines() {
        device.setStream(testing::planeLines(6, 5120, [](uint32_t k, uint32_t) { return uint8_t(k + 1); }));
    }

    std::vector<uint8_t> red = std::vector<uint8_t>(10240, 0xEE);
    std::vector<uint8_t> green = std::vector<uint8_t>(10240, 0xEE);
    std::vector<uint8_t> blue = std::vector<uint8_t>(10240, 0xEE);
};

TEST_F(LineCaptureTest, ReadsSixPlaneLinesIntoTheBuffersOfTheirColours) {
    streamSixLines();
    CaptureRequest r = request(1);
    r.exposure.red = 300;
    r.exposure.blue = 280;
    CaptureShape shape;
    EXPECT_EQ(captureLines(port, r, shape), 1);
    EXPECT_EQ(shape.pixelsPerLine, 5120);
    EXPECT_EQ(shape.linesPerColour, 2);
    EXPECT_EQ(device.readLengths(), std::vector<uint32_t>(6, 5120));
    // Lines arrive blue, green, red for each row; row 1 at offset 5120.
    struct Expect {
        const std::vector<uint8_t>& buffer;
        uint8_t row0, row1;
    };
    for (const Expect& e : {Expect{blue, 1, 4}, Expect{green, 2, 5}, Expect{red, 3, 6}}) {
        EXPECT_EQ(e.buffer[0], e.row0);
        EXPECT_EQ(e.buffer[5119], e.row0);
        EXPECT_EQ(e.buffer[5120], e.row1);
        EXPECT_EQ(e.buffer[10239], e.row1);
    }
    EXPECT_EQ(stopBlocks(), 1u);

    // The window request: start line and pixel, option bits, dark flag.
    const auto windows = commands(0x20);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(word(windows[0], 2), 37);
    EXPECT_EQ(word(windows[0], 6), 0);
    EXPECT_EQ(windows[0][20] & 0x07, 0b101);
    EXPECT_EQ(windows[0][21] & 0x01, 1);
    EXPECT_EQ(windows[0][10], 0x84);  // 8-bit samples in three planes
    // Exposures from the request, start words 4; gains encoded.
    const auto exposures = commands(0x76);
    ASSERT_EQ(exposures.size(), 1u);
    EXPECT_EQ(word(exposures[0], 2), 4);
    EXPECT_EQ(word(exposures[0], 4), 300);
    EXPECT_EQ(word(exposures[0], 12), 280);
    const auto afe = commands(0x22);
    ASSERT_EQ(afe.size(), 1u);
    EXPECT_EQ(std::vector<uint8_t>(afe[0].begin() + 2, afe[0].begin() + 8),
              (std::vector<uint8_t>{20, 40 + 12, 21, 31, 22, 63}));
    EXPECT_EQ(commands(0x43).size(), 1u);
}

TEST_F(LineCaptureTest, AReadThatFailsEndsTheCaptureWithoutTheStopBlock) {
    struct Case {
        const char* what;
        ScriptedDevice::ReadOverride read;
    };
    const Case cases[] = {
        {"short", {ScriptedDevice::ReadOutcome::Short, 5000}},
        {"failed", {ScriptedDevice::ReadOutcome::Fail, 0}},
        {"lost", {ScriptedDevice::ReadOutcome::Hold, 0}},
    };
    for (const Case& c : cases) {
        device.clearControlCalls();
        streamSixLines();
        device.overrideRead(device.readLengths().size() + 3, c.read);
        const size_t readsBefore = device.readLengths().size();
        CaptureShape shape;
        EXPECT_EQ(captureLines(port, request(0), shape), 0) << c.what;
        EXPECT_EQ(device.readLengths().size() - readsBefore, 4u) << c.what;
        EXPECT_EQ(stopBlocks(), 0u) << c.what;
        EXPECT_EQ(device.heldReads(), 0u) << c.what;
        // The lines before the failure are in place.
        EXPECT_EQ(red[0], 3) << c.what;
        EXPECT_EQ(blue[0], 1) << c.what;
    }
    EXPECT_EQ(device.cancelledReads(), 1u);
}

TEST_F(LineCaptureTest, ALostReadIsGivenUpAfterTwelveSeconds) {
    streamSixLines();
    device.overrideRead(0, {ScriptedDevice::ReadOutcome::Hold, 0});
    const uint64_t before = platform::nowMs();
    CaptureShape shape;
    EXPECT_EQ(captureLines(port, request(0), shape), 0);
    EXPECT_GE(platform::nowMs() - before, kCaptureReadTimeoutMs);
    EXPECT_EQ(device.cancelledReads(), 1u);
}

// A capture the scanner did not start (its start-data request unanswered,
// or refused for good) reads nothing and fails at once.
TEST_F(LineCaptureTest, ACaptureThatDoesNotStartReadsNothing) {
    struct Case {
        const char* what;
        bool answered;  // false: the command responses fail
    };
    for (const Case& c : {Case{"no answer", false}, Case{"refused", true}}) {
        device.setResponder([&c](const ScriptedDevice::ControlCall&, ScriptedDevice::Frame& f) {
            f[0] = 2;
            return c.answered;
        });
        streamSixLines();
        CaptureShape shape;
        EXPECT_EQ(captureLines(port, request(0), shape), 0) << c.what;
        EXPECT_TRUE(device.readLengths().empty()) << c.what;
        EXPECT_EQ(red[0], 0xEE) << c.what;
    }
}

TEST_F(LineCaptureTest, PlannedLinesThatDoNotFitTheBuffersAreNotCaptured) {
    streamSixLines();
    CaptureRequest r = request(0);
    r.bufferBytes = 5120;
    CaptureShape shape;
    EXPECT_EQ(captureLines(port, r, shape), 0);
    EXPECT_TRUE(device.readLengths().empty());
    EXPECT_TRUE(commands(0x43).empty());
    EXPECT_EQ(red[0], 0xEE);
}

}  // namespace
}  // namespace kr4v
