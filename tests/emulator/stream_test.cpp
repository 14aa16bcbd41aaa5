// The raw line stream on the bulk pipe: exact bytes against the driver's
// plan, the line count of each request form, short reads at the end, the
// stop block, waiting and cancelled reads, unplug and paced delivery.
#include <gtest/gtest.h>

#include "commands/line_order.h"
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

// The stream a pattern-mode scanner must send for `window`: line i carries
// the row and colour of line-order entry i.
std::vector<uint8_t> expectedStream(const PlannedWindow& window) {
    // Each line-order entry gives a row (the bits under kLineRowMask) and a colour field (from
    // kLineColourShift up). Each line holds outputPixels pattern samples.
    std::vector<uint8_t> bytes;
    const bool wide = window.bits == 16;
    for (uint16_t entry : window.lineOrder) {
        const uint32_t row = entry & kLineRowMask;
        // The field counts down from red: a field of 3 is colour 0 and a field of 1 is colour 2.
        const int colour = 3 - (entry >> kLineColourShift);
        for (uint32_t k = 0; k < window.outputPixels; ++k) {
            const uint16_t v = Scene::patternValue(row, colour, k, wide);
            bytes.push_back(uint8_t(v));
            // 16-bit samples go low byte first.
            if (wide) bytes.push_back(uint8_t(v >> 8));
        }
    }
    return bytes;
}

std::vector<uint8_t> readLines(WireClient& client, const PlannedWindow& window, uint32_t lines) {
    std::vector<uint8_t> bytes;
    for (uint32_t i = 0; i < lines; ++i) {
        // One read per line, each asking for exactly lineBytes. Each read must complete
        // successfully and transfer all of it.
        const WireClient::Read r = client.read(window.lineBytes());
        EXPECT_TRUE(r.completed && r.ok);
        EXPECT_EQ(r.transferred, window.lineBytes());
        bytes.insert(bytes.end(), r.bytes.begin(), r.bytes.end());
    }
    return bytes;
}

TEST(StreamTest, PatternBytesFollowTheLineOrderOfEveryArrangementAndWidth) {
    for (uint8_t arrangement = 0; arrangement <= 5; ++arrangement) {
        for (uint16_t bits : {8, 16}) {
            SCOPED_TRACE(::testing::Message() << "arrangement " << int(arrangement) << " bits " << bits);
            // The scanner gets the same arrangement as the plan, because the expected bytes follow
            // the planner's line order for that arrangement.
            AttachedScanner scanner("firmware=1,pattern=1,arrangement=" + std::to_string(arrangement));
            WireClient client(scanner.id());
            WindowSettings settings;
            settings.arrangement = arrangement;
            settings.bits = bits;
            settings.xResolution = 300;
            settings.yResolution = 300;
            settings.width = 200;
            settings.height = 6;
            const PlannedWindow window = testing::planWindow(settings);
            // 300 dpi over a height of 6 gives 3 output lines.
            ASSERT_EQ(window.outputLines, 3);
            ASSERT_TRUE(testing::startStream(client, window));
            EXPECT_EQ(readLines(client, window, window.planeLines()), expectedStream(window));
        }
    }
}

TEST(StreamTest, SingleChannelLayoutsSendOneColour) {
    struct Case {
        uint16_t layout;
        uint16_t bits;
    };
    for (const Case c : {Case{2, 8}, Case{2, 16}, Case{1, 8}}) {
        SCOPED_TRACE(::testing::Message() << "layout " << c.layout << " bits " << c.bits);
        AttachedScanner scanner("firmware=1,pattern=1");
        WireClient client(scanner.id());
        WindowSettings settings;
        settings.layout = c.layout;
        settings.bits = c.bits;
        settings.height = 4;
        const PlannedWindow window = testing::planWindow(settings);
        ASSERT_TRUE(testing::startStream(client, window));
        // Layouts other than 4 count one line per output row in planeLines, so one line per row is
        // read and compared.
        EXPECT_EQ(readLines(client, window, window.planeLines()), expectedStream(window));
    }
}

TEST(StreamTest, LineCountWordOfEachForm) {
    struct Case {
        const char* name;
        ScanWindowForm form;
        uint16_t bits;
        uint16_t tag;
    };
    // Image scan: lines per colour. 8-bit reference capture (calibration
    // form): lines of all planes. Wide-sample capture (scan form, tag 0):
    // lines per colour.
    for (const Case& c : {Case{"scan", ScanWindowForm::Scan, 8, 16},
                          Case{"calibration capture", ScanWindowForm::Calibration, 8, 0},
                          Case{"16-bit capture", ScanWindowForm::Scan, 16, 0}}) {
        SCOPED_TRACE(c.name);
        AttachedScanner scanner("firmware=1,pattern=1");
        WireClient client(scanner.id());
        WindowSettings settings;
        settings.form = c.form;
        settings.bits = c.bits;
        settings.trailingWord = c.tag;
        settings.height = 2;
        const PlannedWindow window = testing::planWindow(settings);
        ASSERT_TRUE(testing::startStream(client, window));
        // Right after start, the scanner's stream size must equal planeLines × lineBytes for each
        // request form.
        EXPECT_EQ(scanner->snapshot().streamBytes, uint64_t(window.planeLines()) * window.lineBytes());
        EXPECT_EQ(readLines(client, window, window.planeLines()), expectedStream(window));
    }
}

TEST(StreamTest, ReadPastTheEndCompletesShortThenEmpty) {
    AttachedScanner scanner("firmware=1,pattern=1");
    WireClient client(scanner.id());
    WindowSettings settings;
    settings.height = 2;
    const PlannedWindow window = testing::planWindow(settings);
    ASSERT_TRUE(testing::startStream(client, window));
    const uint32_t total = window.planeLines() * window.lineBytes();
    const WireClient::Read first = client.read(total - 100);
    // All but the last 100 bytes of the stream.
    EXPECT_EQ(first.transferred, total - 100);
    const WireClient::Read tail = client.read(4096);
    EXPECT_TRUE(tail.completed && tail.ok);
    // A larger request than what remains completes with just the 100 bytes left.
    EXPECT_EQ(tail.transferred, 100u);
    const WireClient::Read after = client.read(64);
    EXPECT_TRUE(after.completed && after.ok);
    // Once the stream is used up, a read still completes successfully, with zero bytes.
    EXPECT_EQ(after.transferred, 0u);
}

TEST(StreamTest, StopBlockDiscardsTheUnreadAndANewScanStartsAfresh) {
    kr4v::testing::ScopedFakeClock clock;
    AttachedScanner scanner("firmware=1,pattern=1");
    WireClient client(scanner.id());
    WindowSettings settings;
    settings.height = 4;
    const PlannedWindow window = testing::planWindow(settings);
    ASSERT_TRUE(testing::startStream(client, window));
    const std::vector<uint8_t> firstLine = readLines(client, window, 1);
    // Stop leaves the rest of the stream unread and clears the started state.
    ASSERT_TRUE(client.block(block::kStop));
    EXPECT_FALSE(scanner->snapshot().scanStarted);
    const WireClient::Read waiting = client.read(window.lineBytes(), 50);
    EXPECT_FALSE(waiting.completed) << "no stream: the read waits until cancelled";
    EXPECT_FALSE(waiting.ok);

    ASSERT_TRUE(testing::startStream(client, window));
    // The restarted stream begins again with the same first line, so nothing from the stopped
    // stream is served ahead of it.
    EXPECT_EQ(readLines(client, window, 1), firstLine);
}

TEST(StreamTest, ReadWaitingForStartDataCompletesWhenTheDataFlows) {
    AttachedScanner scanner("firmware=1,pattern=1");
    WireClient client(scanner.id());
    WindowSettings settings;
    const PlannedWindow window = testing::planWindow(settings);
    ASSERT_EQ((*client.exchange(SubChannel::Commands, window.request))[0], kStatusAccepted);
    // The window and StartScan are accepted, but StartData is held back so that no data flows yet.
    ASSERT_EQ((*client.exchange(SubChannel::Commands, {command::kStartScan}))[0], kStatusAccepted);

    std::vector<uint8_t> line(window.lineBytes());
    platform::AsyncRead read;
    ASSERT_TRUE(read.start(client.handle(), line.data(), uint32_t(line.size())));
    EXPECT_TRUE(read.inFlight());
    EXPECT_EQ(scanner->snapshot().pendingReads, 1u);
    // The read is counted as pending, but reads() holds no record of it yet.
    EXPECT_TRUE(scanner->reads().empty());
    ASSERT_EQ((*client.exchange(SubChannel::Commands, {command::kStartData}))[0], kStatusAccepted);
    ASSERT_EQ(read.wait(1000), platform::AsyncRead::Wait::Signalled);
    uint32_t transferred = 0;
    EXPECT_TRUE(read.result(&transferred));
    // The waiting read completes with a whole line once StartData is accepted.
    EXPECT_EQ(transferred, window.lineBytes());
    const std::vector<uint8_t> expected = expectedStream(window);
    // The line must match the first lineBytes of the expected pattern stream.
    EXPECT_TRUE(std::equal(line.begin(), line.end(), expected.begin()));
}

TEST(StreamTest, CancelledAndUnpluggedReadsCompleteFailed) {
    kr4v::testing::ScopedFakeClock clock;
    const int id = VirtualScanner::attach("firmware=1");
    ASSERT_GE(id, 0);
    WireClient client(id);
    std::vector<uint8_t> buffer(64);
    {
        platform::AsyncRead read;
        ASSERT_TRUE(read.start(client.handle(), buffer.data(), 64));
        read.cancel();
        uint32_t transferred = 9;
        // A cancelled read reports failure and resets transferred to 0, from the 9 it was given.
        EXPECT_FALSE(read.result(&transferred));
        EXPECT_EQ(transferred, 0u);
        const auto record = VirtualScanner::find(id)->reads();
        ASSERT_EQ(record.size(), 1u);
        // The scanner records the read, marked as cancelled.
        EXPECT_TRUE(record[0].cancelled);
    }
    platform::AsyncRead read;
    ASSERT_TRUE(read.start(client.handle(), buffer.data(), 64));
    // Unplugging the scanner while a read is in flight ends that read, and the read reports
    // failure.
    ASSERT_TRUE(VirtualScanner::detach(id));
    EXPECT_FALSE(read.inFlight());
    uint32_t transferred = 0;
    EXPECT_FALSE(read.result(&transferred));
}

TEST(StreamTest, PacedLinesComeAsTheClockAdvances) {
    kr4v::testing::ScopedFakeClock clock;
    // One line time here is the 1 ms that min-line-us=1000 sets.
    AttachedScanner scanner("firmware=1,pattern=1,paced=1,min-line-us=1000,exposure-unit-ns=0");
    WireClient client(scanner.id());
    WindowSettings settings;
    settings.height = 2;
    const PlannedWindow window = testing::planWindow(settings);
    ASSERT_TRUE(testing::startStream(client, window));

    std::vector<uint8_t> lines(2 * window.lineBytes());
    platform::AsyncRead read;
    ASSERT_TRUE(read.start(client.handle(), lines.data(), uint32_t(lines.size())));
    // The first line is sampled at once, the second one line time (1 ms) later.
    EXPECT_EQ(read.wait(0), platform::AsyncRead::Wait::TimedOut);
    EXPECT_EQ(scanner->snapshot().streamDelivered, 0u);
    clock->advanceMs(1);
    // After 1 ms the second line is ready, and the whole two-line read completes.
    ASSERT_EQ(read.wait(5000), platform::AsyncRead::Wait::Signalled);
    uint32_t transferred = 0;
    EXPECT_TRUE(read.result(&transferred));
    EXPECT_EQ(transferred, lines.size());
    const std::vector<uint8_t> expected = expectedStream(window);
    EXPECT_TRUE(std::equal(lines.begin(), lines.end(), expected.begin()));
}

// replay=N: the first N rows of a window are the sensor's own lines, later
// rows repeat them in turn, and the same window again is served the recorded
// band without sampling. A window shorter than the band is sampled as usual.
TEST(StreamReplayTest, RecordedRowsAreServedAgain) {
    // A band of 4 rows is 4 × 3 = 12 plane lines. Height 10 gives 30 plane lines, three colour
    // lines per row.
    constexpr uint32_t kBandRows = 4;
    WindowSettings settings;
    settings.width = 128;
    settings.height = 10;
    settings.startLine = 400;
    const PlannedWindow window = testing::planWindow(settings);
    const uint32_t lineBytes = window.lineBytes();
    const uint32_t bandLines = kBandRows * 3;
    ASSERT_EQ(window.planeLines(), 30u);

    AttachedScanner sampled("firmware=1");
    WireClient plain(sampled.id());
    ASSERT_TRUE(testing::startStream(plain, window));
    // The reference comes from a plain scanner with default options, so it shows what the sensor
    // itself delivers for this window.
    const std::vector<uint8_t> sensor = readLines(plain, window, window.planeLines());

    AttachedScanner replaying("firmware=1,replay=" + std::to_string(kBandRows));
    WireClient client(replaying.id());
    ASSERT_TRUE(testing::startStream(client, window));
    const std::vector<uint8_t> first = readLines(client, window, window.planeLines());
    const auto line = [&](const std::vector<uint8_t>& bytes, uint32_t i) {
        return std::vector<uint8_t>(bytes.begin() + i * lineBytes, bytes.begin() + (i + 1) * lineBytes);
    };
    int sampledRepeats = 0;
    for (uint32_t i = 0; i < window.planeLines(); ++i) {
        SCOPED_TRACE(i);
        if (i < bandLines) {
            EXPECT_EQ(line(first, i), line(sensor, i)) << "the band is what the sensor saw";
        } else {
            // Each line past the band repeats the band line at the same place in the 12-line
            // cycle.
            EXPECT_EQ(line(first, i), line(first, i % bandLines));
            // Counts the sampled lines that happen to equal their band counterpart. The check
            // below needs fewer than all 18 to match.
            sampledRepeats += line(sensor, i) == line(sensor, i % bandLines);
        }
    }
    EXPECT_LT(sampledRepeats, int(window.planeLines() - bandLines)) << "sampled rows differ by their noise";
    ASSERT_TRUE(testing::startStream(client, window));
    // Starting the same window again must serve exactly the first replayed stream.
    EXPECT_EQ(readLines(client, window, window.planeLines()), first);

    // Three rows are fewer than the band's four, so this window is sampled, and its two runs
    // differ by their noise.
    settings.height = kBandRows - 1;
    const PlannedWindow shorter = testing::planWindow(settings);
    ASSERT_TRUE(testing::startStream(client, shorter));
    const std::vector<uint8_t> once = readLines(client, shorter, shorter.planeLines());
    ASSERT_TRUE(testing::startStream(client, shorter));
    EXPECT_NE(readLines(client, shorter, shorter.planeLines()), once);
}

}  // namespace
}  // namespace kr4v::virt
