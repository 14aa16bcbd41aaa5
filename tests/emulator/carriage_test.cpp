// The carriage on the driver's clock: where windows put it, how long moves
// keep the scanner busy, and what dark and lamp-lit lines see there.
#include <gtest/gtest.h>

#include <numeric>

#include "commands/wait_until_ready.h"
#include "emulator/scene.h"
#include "emulator/stream_window.h"
#include "emulator/virtual_scanner.h"
#include "platform/clock.h"
#include "support/fake_clock.h"

namespace kr4v::virt {
namespace {

using testing::PlannedWindow;
using testing::WindowSettings;
using testing::WireClient;

// Sends the status command and returns byte 3 of the reply; the reply is dereferenced without a
// check, so the exchange must succeed.
uint8_t stateByte(WireClient& client) { return (*client.exchange(SubChannel::Commands, {command::kStatus}))[3]; }

// With park-ms=300 the scanner reports moving through 299 ms and ready at exactly 300 ms.
TEST(CarriageTest, ParkKeepsTheScannerBusyForItsHomingRun) {
    kr4v::testing::ScopedFakeClock clock;
    AttachedScanner scanner("firmware=1,park-ms=300");
    WireClient client(scanner.id());
    ASSERT_EQ((*client.exchange(SubChannel::Commands, {command::kPark}))[0], kStatusAccepted);
    EXPECT_EQ(stateByte(client), kStateMoving);
    clock->advanceMs(299);
    EXPECT_EQ(stateByte(client), kStateMoving);
    clock->advanceMs(1);
    EXPECT_EQ(stateByte(client), kStateReady);

    // The driver's ready poll waits it out on the same clock.
    client.exchange(SubChannel::Commands, {command::kPark});
    // waitUntilReady polls on the fake clock, so elapsed time must cover the 300 ms run without
    // overshooting by 200 ms or more.
    const uint64_t before = clock->nowMs();
    EXPECT_EQ(waitUntilReady(client.handle()), 1);
    EXPECT_GE(clock->nowMs() - before, 300u);
    EXPECT_LT(clock->nowMs() - before, 500u);
}

// At carriage-speed=4000, 500 lines of travel take 500 / 4000 s = 125 ms, so advancing 130 ms is
// enough to reach ready.
TEST(CarriageTest, StopHaltsInPlaceAndTheNextWindowMovesFromThere) {
    kr4v::testing::ScopedFakeClock clock;
    AttachedScanner scanner("firmware=1,pattern=1,carriage-speed=4000");
    WireClient client(scanner.id());
    WindowSettings settings;
    settings.startLine = 1000;
    const PlannedWindow window = testing::planWindow(settings);
    ASSERT_TRUE(testing::startStream(client, window));
    ASSERT_TRUE(client.read(window.lineBytes()).ok);
    // After the first line is read, the carriage sits at the window's start line in 600-line
    // units.
    EXPECT_DOUBLE_EQ(scanner->carriageLine(), 1000.0);

    ASSERT_TRUE(client.block(block::kStop));
    EXPECT_EQ(stateByte(client), kStateReady);
    EXPECT_DOUBLE_EQ(scanner->carriageLine(), 1000.0);

    // A window 500 lines further up: 125 ms of travel from where it stopped.
    settings.startLine = 500;
    const PlannedWindow upper = testing::planWindow(settings);
    ASSERT_TRUE(testing::startStream(client, upper));
    EXPECT_EQ(stateByte(client), kStateMoving);
    clock->advanceMs(130);
    EXPECT_EQ(stateByte(client), kStateReady);
    ASSERT_TRUE(client.read(upper.lineBytes()).ok);
    EXPECT_DOUBLE_EQ(scanner->carriageLine(), 500.0);
}

TEST(CarriageTest, WindowLinesAreCountedFromHomeInTheirBase) {
    struct Case {
        uint16_t startLine;
        uint16_t yResolution;
        uint16_t yBase;
        double firstRow600;
        double secondRow600;
    };
    const Case cases[] = {
        {80, 600, 600, 80, 81},                   // glass origin, full resolution
        {80, 300, 600, 80, 82},                   // every second line
        {160, 1200, 1200, 80, 80.5},              // 1200-dpi steps are half lines
        {2600, 600, 600, 2600, 2601},             // adapter calibration position
        {0xFFD8, 600, 600, -40, -39},             // a start line of -40: above home, on the strip
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.startLine);
        AttachedScanner scanner("firmware=1,pattern=1");
        WireClient client(scanner.id());
        WindowSettings settings;
        settings.layout = 2;
        settings.startLine = c.startLine;
        settings.yResolution = c.yResolution;
        settings.yBase = c.yBase;
        settings.height = 8;
        const PlannedWindow window = testing::planWindow(settings);
        ASSERT_TRUE(testing::startStream(client, window));
        ASSERT_TRUE(client.read(window.lineBytes()).ok);
        EXPECT_DOUBLE_EQ(scanner->carriageLine(), c.firstRow600);
        ASSERT_TRUE(client.read(window.lineBytes()).ok);
        EXPECT_DOUBLE_EQ(scanner->carriageLine(), c.secondRow600);
    }
}

TEST(CarriageTest, AdapterMoveAndLampWarmUpReportBusy) {
    kr4v::testing::ScopedFakeClock clock;
    AttachedScanner scanner("firmware=1,warmup-ms=500,carriage-speed=4000");
    WireClient client(scanner.id());
    // The last two bytes are 600 in little-endian order; at 4000 lines per second the move takes
    // exactly 150 ms.
    client.exchange(SubChannel::Commands, {command::kAdapterMove, 0, 0x58, 0x02});  // D = 600
    EXPECT_EQ(scanner->snapshot().lastAdapterMove, 600);
    EXPECT_EQ(stateByte(client), kStateMoving);
    clock->advanceMs(150);
    EXPECT_EQ(stateByte(client), kStateReady);
    EXPECT_DOUBLE_EQ(scanner->carriageLine(), 600.0);

    // Power reports warming until warmup-ms has passed, and is counted once in the snapshot.
    client.exchange(SubChannel::Commands, {command::kPower});
    EXPECT_EQ(stateByte(client), kStateWarming);
    clock->advanceMs(500);
    EXPECT_EQ(stateByte(client), kStateReady);
    EXPECT_EQ(scanner->snapshot().powerCommands, 1u);
}

// Returns 0 for an empty capture instead of dividing by zero.
double mean(const std::vector<uint8_t>& bytes) {
    return bytes.empty() ? 0 : std::accumulate(bytes.begin(), bytes.end(), 0.0) / double(bytes.size());
}

// The first plane line of a one-line reference capture at `startLine`.
std::vector<uint8_t> captureFirstLine(const std::string& options, uint16_t startLine, bool dark) {
    // Builds a one-line, 5120-pixel calibration-form window; the dark capture sets lampFlag to 1,
    // the lit one leaves it 0.
    AttachedScanner scanner("firmware=1," + options);
    WireClient client(scanner.id());
    WindowSettings settings;
    settings.form = ScanWindowForm::Calibration;
    settings.trailingWord = 0;
    settings.lampFlag = dark ? 1 : 0;
    settings.startLine = startLine;
    settings.height = 1;
    settings.width = 5120;
    const PlannedWindow window = testing::planWindow(settings);
    EXPECT_TRUE(testing::startStream(client, window));
    return client.read(window.lineBytes()).bytes;
}

// The dark line must equal the scene's own unlit sample, value for value. The comparison matches
// each 8-bit byte against a 16-bit sample, so every expected value has to fit in a byte.
TEST(CarriageTest, DarkCapturesSeeOnlyTheDarkSignal) {
    const std::vector<uint8_t> dark = captureFirstLine("", 0, true);
    ASSERT_EQ(dark.size(), 5120u);
    // The same line straight from the scene with the LEDs off: the first
    // line the scanner samples (serial 0), blue first, default registers.
    Scene scene{SceneOptions{}};
    std::vector<uint16_t> pixels(5120);
    std::iota(pixels.begin(), pixels.end(), uint16_t{0});
    LineRequest request;
    request.colour = 2;
    request.line600 = 0;
    request.exposure = 321;
    request.light = Light::Off;
    request.sensorPixels = pixels.data();
    request.count = 5120;
    std::vector<uint16_t> expected(5120);
    scene.sampleLine(request, expected.data());
    EXPECT_TRUE(std::equal(dark.begin(), dark.end(), expected.begin(),
                           [](uint8_t a, uint16_t b) { return a == b; }));

    const std::vector<uint8_t> lit = captureFirstLine("", 0, false);
    // The lit capture must average more than 100 levels (of 255) above the dark one.
    EXPECT_GT(mean(lit), mean(dark) + 100);
}

TEST(CarriageTest, AdapterCalibrationPositionIsLitByTheLampWhenFitted) {
    const double withAdapter = mean(captureFirstLine("adapter=1", 2600, false));
    const double withoutAdapter = mean(captureFirstLine("adapter=0", 2600, false));
    const double dark = mean(captureFirstLine("adapter=1", 2600, true));
    EXPECT_GT(withAdapter, dark + 100);
    EXPECT_GT(withAdapter, withoutAdapter);
}

}  // namespace
}  // namespace kr4v::virt
