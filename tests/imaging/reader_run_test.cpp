// Whole runs of a reader thread and its row converter over a known raw
// stream from a scripted scanner: every row exactly once, in order and
// byte-exact, with the caller pausing so the reader fills the ring and
// blocks; a stop while the reader waits; failed, short and late reads.

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "commands/line_order.h"
#include "commands/line_order.h"
#include "imaging/color24_converter.h"
#include "imaging/color48_converter.h"
#include "imaging/color_reader.h"
#include "imaging/gray_converter.h"
#include "imaging/line_art_converter.h"
#include "imaging/mono_reader.h"
#include "imaging/reader_session.h"
#include "imaging/reference_correction.h"
#include "imaging/slot_wait.h"
#include "platform/clock.h"
#include "support/fake_clock.h"
#include "platform/device_port.h"
#include "scan_buffers_fixture.h"
#include "support/scripted_device.h"

namespace kr4v::testing {
namespace {

constexpr uint16_t kPixels = 64;
constexpr uint16_t kLineArtThreshold = 127;

struct ModeCase {
    const char* name;
    ModeShape shape;
    RowConverter convert;
};

const ModeCase kModes[] = {
    {"line art", kLineArt, lineArtConverter},   {"grey 8", kGray8, grayConverter},
    {"colour 24", kColor24, color24Converter}, {"grey 16", kGray16, grayConverter},
    {"colour 48", kColor48, color48Converter},
};

// The raw sample of pixel i of the line of `colour` for image row `row`:
// different for neighbouring rows, colours and pixels, and for rows 256 apart.
uint16_t rawSample(uint32_t row, uint8_t colour, uint32_t i, bool wide) {
    if (wide) return static_cast<uint16_t>(row * 131 + colour * 7919 + i * 17);
    return static_cast<uint16_t>((row * 7 + (row >> 8) * 13 + colour * 50 + i * 3) & 0xFF);
}

std::vector<uint8_t> rawLine(uint32_t row, uint8_t colour, bool wide) {
    std::vector<uint8_t> line;
    for (uint32_t i = 0; i < kPixels; ++i) {
        const uint16_t v = rawSample(row, colour, i, wide);
        line.push_back(static_cast<uint8_t>(v));
        if (wide) line.push_back(static_cast<uint8_t>(v >> 8));
    }
    return line;
}

// The output row that identity maps, references 0/65535, no gamma table and
// red-green-blue order make of the raw lines of `row`.
std::vector<uint8_t> expectedRow(const ModeShape& shape, uint32_t row) {
    const bool wide = shape.sampleBits == 16;
    std::vector<uint8_t> out;
    if (shape.mode == kLineArt.mode) {
        out.assign(kPixels / 8, 0);
        for (uint32_t i = 0; i < kPixels; ++i) {
            if (rawSample(row, kGreenLine, i, false) > kLineArtThreshold) {
                out[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
            }
        }
        return out;
    }
    const std::vector<uint8_t> order =
        shape.colour ? std::vector<uint8_t>{kRedLine, kGreenLine, kBlueLine}
                     : std::vector<uint8_t>{kGreenLine};
    for (uint32_t i = 0; i < kPixels; ++i) {
        for (uint8_t colour : order) {
            const uint16_t v = rawSample(row, colour, i, wide);
            if (!wide) {
                out.push_back(static_cast<uint8_t>(v));
                continue;
            }
            const uint16_t o = correctSample16(v, 65535, 0);
            out.push_back(static_cast<uint8_t>(o));
            out.push_back(static_cast<uint8_t>(o >> 8));
        }
    }
    return out;
}

class ReaderRunTest : public ScanBuffersTest {
protected:
    ~ReaderRunTest() override {
        if (reader_.joinable()) {
            scan().stopRequested = 1;
            reader_.join();
        }
        platform::closeHandle(handle_);
    }

    // Prepares a scan of `rows` rows and gives the device its raw stream, in
    // the order the scanner sends it (colour: blue, green, red per row).
    void prepareRun(const ModeShape& shape, uint16_t rows) {
        prepareScan(shape, kPixels, rows);
        ScanSession& s = scan();
        if (handle_ == platform::kInvalidHandle) {
            handle_ = platform::openPath((device.path() + "\\PIPE00").c_str(), true);
        }
        ASSERT_NE(handle_, platform::kInvalidHandle);
        s.controlHandle = handle_;
        s.lineArtThreshold = kLineArtThreshold;
        const bool wide = shape.sampleBits == 16;
        std::vector<uint8_t> stream;
        auto append = [&](uint32_t row, uint8_t colour) {
            const std::vector<uint8_t> line = rawLine(row, colour, wide);
            stream.insert(stream.end(), line.begin(), line.end());
        };
        for (uint32_t r = 0; r < rows; ++r) {
            if (!shape.colour) {
                append(r, kGreenLine);
                continue;
            }
            for (uint8_t colour : {kBlueLine, kGreenLine, kRedLine}) {
                s.lineOrder[stream.size() / (kPixels * (wide ? 2u : 1u))] = makeLineEntry(
                    static_cast<uint16_t>(r), colour);
                append(r, colour);
            }
        }
        device.setStream(std::move(stream));
    }

    void startReader(const ModeShape& shape) {
        reader_ = std::thread([this, colour = shape.colour] {
            exitCode_ = colour ? runColorReader(scan()) : runMonoReader(scan());
        });
    }

    int32_t joinReader() {
        reader_.join();
        return exitCode_;
    }

    // Waits until the reader has parked the line of `row` (its last colour).
    void awaitParked(uint32_t row) {
        const std::atomic<int32_t>& state = scan().slotFreeRed[slotOfRow(row)];
        while (state.load(std::memory_order_acquire) == kSlotFree) {
            waitWhileEquals(state, kSlotFree, kSlotWaitMs);
        }
    }

    ScriptedDevice device{"imaging"};
    kr4v::testing::ScopedFakeClock fake;

private:
    platform::Handle handle_ = platform::kInvalidHandle;
    std::thread reader_;
    int32_t exitCode_ = -1;
};

TEST_F(ReaderRunTest, EveryRowArrivesOnceInOrderAndByteExact) {
    for (const ModeCase& m : kModes) {
        for (uint16_t rows : {1, 199, 200, 201, 1000}) {
            SCOPED_TRACE(::testing::Message() << m.name << ", " << rows << " rows");
            prepareRun(m.shape, rows);
            startReader(m.shape);
            std::vector<uint8_t> row(scan().rowBytes);
            for (uint32_t r = 0; r < rows; ++r) {
                // Every 250 rows the caller pauses until the reader has filled
                // the whole ring and is blocked on the slot of row r.
                if (r % 250 == 0) awaitParked(std::min<uint32_t>(r + 199, rows - 1u));
                ASSERT_EQ(m.convert(scan(), row.data()), 1) << "row " << r;
                ASSERT_EQ(row, expectedRow(m.shape, r)) << "row " << r;
            }
            EXPECT_EQ(m.convert(scan(), row.data()), 0) << "no row beyond the scan";
            EXPECT_EQ(joinReader(), kReaderDone);
            EXPECT_EQ(scan().scanFailed.load(), 0);
            EXPECT_EQ(scan().readerActive.load(), 0);
            EXPECT_EQ(scan().rowsConverted, rows);
        }
    }
}

TEST_F(ReaderRunTest, StopWhileTheReaderWaitsEndsItWithin100Ms) {
    for (const ModeCase& m : kModes) {
        SCOPED_TRACE(m.name);
        prepareRun(m.shape, 1000);
        startReader(m.shape);
        awaitParked(199);  // the ring is full; the reader waits for slot 0
        const uint64_t stopAt = fake->nowMs();
        scan().stopRequested = 1;
        EXPECT_EQ(joinReader(), kReaderDone);
        EXPECT_LE(fake->nowMs() - stopAt, 100u);
        EXPECT_EQ(device.heldReads(), 0u) << "the ring was closed";

        // The caller's next row is still there; a stopped converter leaves
        // it alone only while it waits.
        std::vector<uint8_t> row(scan().rowBytes);
        EXPECT_EQ(m.convert(scan(), row.data()), 1);
        EXPECT_EQ(row, expectedRow(m.shape, 0));
    }
}

TEST_F(ReaderRunTest, AReadThatFailsMidScanFailsTheScan) {
    using Outcome = ScriptedDevice::ReadOutcome;
    struct Case {
        const char* name;
        ModeCase mode;
        bool direct;
        ScriptedDevice::ReadOverride fault;
    };
    const Case cases[] = {
        {"ring, short", kModes[1], false, {Outcome::Short, 10}},
        {"ring, failed", kModes[1], false, {Outcome::Fail, 0}},
        {"ring, timed out", kModes[1], false, {Outcome::Hold, 0}},
        {"direct, short", kModes[1], true, {Outcome::Short, 10}},
        {"direct, timed out", kModes[0], true, {Outcome::Hold, 0}},
        {"colour ring, short", kModes[4], false, {Outcome::Short, 64}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepareRun(c.mode.shape, 1000);
        scan().directReadMode = c.direct ? 1 : 0;
        // Single channel, 8 bits: one read per line, so read 150 is line
        // 150. Colour, 16 bits: read 1 is the second 30720-byte chunk.
        const size_t readsBefore = device.readLengths().size();
        device.overrideRead(readsBefore + (c.mode.shape.colour ? 1 : 150), c.fault);
        startReader(c.mode.shape);
        std::vector<uint8_t> row(scan().rowBytes);
        uint32_t delivered = 0;
        while (c.mode.convert(scan(), row.data()) == 1) {
            ASSERT_EQ(row, expectedRow(c.mode.shape, delivered)) << "row " << delivered;
            ASSERT_LT(++delivered, 1000u);
        }
        EXPECT_EQ(joinReader(), kReaderSawFailure);
        EXPECT_EQ(scan().scanFailed.load(), 1);
        EXPECT_LE(delivered, c.mode.shape.colour ? 160u : 150u) << "no row of the failed read";
        EXPECT_EQ(c.mode.convert(scan(), row.data()), 0) << "a failed scan stays failed";
        EXPECT_EQ(device.heldReads(), 0u) << "no read left in flight";
    }
}

TEST_F(ReaderRunTest, AnEntryWithoutColourReadsNothing) {
    prepareRun(kColor24, 2);
    ScanSession& s = scan();
    s.lineOrder[5] = 0;  // row 1's red line is never sent
    startReader(kColor24);
    std::vector<uint8_t> row(s.rowBytes);
    EXPECT_EQ(color24Converter(scan(), row.data()), 1);
    EXPECT_EQ(row, expectedRow(kColor24, 0));
    EXPECT_EQ(joinReader(), kReaderDone);
    EXPECT_EQ(s.slotFreeBlue[1].load(), kSlotHoldsLine);
    EXPECT_EQ(s.slotFreeGreen[1].load(), kSlotHoldsLine);
    EXPECT_EQ(s.slotFreeRed[1].load(), kSlotFree);
    EXPECT_EQ(color24Converter(scan(), row.data()), 0) << "the reader ended without row 1";
}

TEST_F(ReaderRunTest, LinesWiderThanASlotAreRefusedBeforeAnyRead) {
    for (const ModeCase& m : {kModes[2], kModes[4]}) {
        SCOPED_TRACE(m.name);
        prepareRun(m.shape, 10);
        scan().rawLinePixels = 5184;
        startReader(m.shape);
        EXPECT_EQ(joinReader(), kReaderDone);
        EXPECT_EQ(scan().scanFailed.load(), 1);
        EXPECT_TRUE(device.readLengths().empty());
    }
}

}  // namespace
}  // namespace kr4v::testing
