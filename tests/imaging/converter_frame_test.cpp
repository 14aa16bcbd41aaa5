// What every row converter does around the conversion: refuse a failed scan
// and rows the scan will not deliver, leave on a stop without touching the
// row, give up when the reader is gone, and reuse slot 0 for row 200.

#include <gtest/gtest.h>

#include <vector>

#include "imaging/color24_converter.h"
#include "imaging/color48_converter.h"
#include "imaging/gray_converter.h"
#include "imaging/line_art_converter.h"
#include "platform/clock.h"
#include "support/fake_clock.h"
#include "scan_buffers_fixture.h"

namespace kr4v::testing {
namespace {

// One converter under test and the mode shape used to prepare the scan and park rows; grey 8 and
// grey 16 share grayConverter and differ only in shape.
struct ConverterCase {
    const char* name;
    ModeShape shape;
    RowConverter convert;
};

const ConverterCase kConverters[] = {
    {"line art", kLineArt, lineArtConverter},   {"grey 8", kGray8, grayConverter},
    {"colour 24", kColor24, color24Converter}, {"grey 16", kGray16, grayConverter},
    {"colour 48", kColor48, color48Converter},
};

// Eight pixels keep every row small; only the last test widens it past the maps.
constexpr uint16_t kPixels = 8;

class ConverterFrameTest : public ScanBuffersTest {
protected:
    // Parks row `row` with every raw byte `value` in the rings `c` uses.
    void parkRow(const ConverterCase& c, uint32_t row, uint8_t value) {
        // Raw bytes per line are kPixels × sampleBits / 8; for example 8 pixels at 16 bits give 16
        // bytes. A colour shape gets the same line in all three rings.
        const uint32_t bytes = kPixels * (c.shape.sampleBits / 8u);
        const std::vector<uint8_t> line(bytes, value);
        if (c.shape.colour) {
            parkColourLines(row, line, line, line);
        } else {
            parkMonoLine(row, line);
        }
    }

    // Mono rows are also checked through the red ring's slot states.
    int32_t slotState(uint32_t k) { return scan().slotFreeRed[k].load(); }

    // Waits advance the fake clock rather than real time, so fake->nowMs() measures how long a
    // converter waited.
    kr4v::testing::ScopedFakeClock fake;
};

TEST_F(ConverterFrameTest, FailedScanReturnsZeroAtOnceEvenWithRowsWaiting) {
    for (const ConverterCase& c : kConverters) {
        SCOPED_TRACE(c.name);
        prepareScan(c.shape, kPixels, 10);
        parkRow(c, 0, 0x40);
        // A row is already parked, yet a failed scan must return 0 without copying it or freeing
        // its slot.
        scan().scanFailed = 1;
        std::vector<uint8_t> row(scan().rowBytes, 0xEE);
        EXPECT_EQ(c.convert(scan(), row.data()), 0);
        EXPECT_EQ(row, std::vector<uint8_t>(scan().rowBytes, 0xEE));
        EXPECT_EQ(scan().rowsConverted, 0);
        EXPECT_EQ(slotState(0), kSlotHoldsLine);
    }
}

TEST_F(ConverterFrameTest, StopWhileWaitingReturnsOneAndLeavesTheRowAlone) {
    for (const ConverterCase& c : kConverters) {
        SCOPED_TRACE(c.name);
        prepareScan(c.shape, kPixels, 10);
        scan().stopRequested = 1;
        std::vector<uint8_t> row(scan().rowBytes, 0xEE);
        const uint64_t start = fake->nowMs();
        EXPECT_EQ(c.convert(scan(), row.data()), 1);
        // A stop must still return 1, while the row stays 0xEE, nothing is counted and slot 0
        // stays free.
        EXPECT_LE(fake->nowMs() - start, 100u) << "one wait of at most 100 ms";
        EXPECT_EQ(row, std::vector<uint8_t>(scan().rowBytes, 0xEE));
        EXPECT_EQ(scan().rowsConverted, 0);
        EXPECT_EQ(slotState(0), kSlotFree);
    }
}

TEST_F(ConverterFrameTest, NoRowIsAwaitedThatTheScanWillNotDeliver) {
    for (const ConverterCase& c : kConverters) {
        SCOPED_TRACE(c.name);
        // Beyond outputLines: refused without waiting.
        prepareScan(c.shape, kPixels, 1);
        parkRow(c, 0, 0x40);
        std::vector<uint8_t> row(scan().rowBytes);
        EXPECT_EQ(c.convert(scan(), row.data()), 1);
        const uint64_t start = fake->nowMs();
        EXPECT_EQ(c.convert(scan(), row.data()), 0);
        // outputLines is 1, so after row 0 the next call must return 0 without the clock moving.
        EXPECT_EQ(fake->nowMs(), start);

        // The reader has ended without delivering the row.
        prepareScan(c.shape, kPixels, 10);
        // Nothing is parked and the reader has ended, so the converter must return 0 rather than
        // wait.
        scan().readerActive = 0;
        EXPECT_EQ(c.convert(scan(), row.data()), 0);
        EXPECT_EQ(scan().rowsConverted, 0);
    }
}

TEST_F(ConverterFrameTest, ColourRowWaitsForAllThreeLines) {
    prepareScan(kColor24, kPixels, 10);
    ScanSession& s = scan();
    // Red and blue are parked in slot 0 but green is not, so the row cannot be built and the
    // parked lines must stay held.
    setSlotState(s.slotFreeRed[0], kSlotHoldsLine);
    setSlotState(s.slotFreeBlue[0], kSlotHoldsLine);
    s.readerActive = 0;  // green will never come
    std::vector<uint8_t> row(s.rowBytes);
    EXPECT_EQ(color24Converter(scan(), row.data()), 0);
    EXPECT_EQ(s.slotFreeRed[0].load(), kSlotHoldsLine) << "nothing released";
}

TEST_F(ConverterFrameTest, Row200ReusesSlotZero) {
    for (const ConverterCase& c : kConverters) {
        SCOPED_TRACE(c.name);
        prepareScan(c.shape, kPixels, 300);
        // With 200 rows converted the next row is 200. It lands in slot 0, the same slot row 0
        // used, and all of its bytes come out as 0xFF.
        scan().rowsConverted = 200;
        parkRow(c, 200, 0xFF);
        std::vector<uint8_t> row(scan().rowBytes);
        ASSERT_EQ(c.convert(scan(), row.data()), 1);
        EXPECT_EQ(row, std::vector<uint8_t>(scan().rowBytes, 0xFF));
        EXPECT_EQ(scan().rowsConverted, 201);
        // Converting the row frees slot 0 in every ring it used.
        EXPECT_EQ(slotState(0), kSlotFree);
        if (c.shape.colour) {
            EXPECT_EQ(scan().slotFreeGreen[0].load(), kSlotFree);
            EXPECT_EQ(scan().slotFreeBlue[0].load(), kSlotFree);
        }
    }
}

TEST_F(ConverterFrameTest, RowsThatDoNotFitTheMapsOrTheLineAreRefused) {
    for (const ConverterCase& c : kConverters) {
        SCOPED_TRACE(c.name);
        prepareScan(c.shape, kPixels, 10);
        parkRow(c, 0, 0x40);
        // The raw line is 6 pixels wide while the row needs 8, so the converter must refuse it.
        scan().rawLinePixels = kPixels - 2;  // shorter than the row
        std::vector<uint8_t> row(scan().rowBytes);
        EXPECT_EQ(c.convert(scan(), row.data()), 0);

        // 5128 pixels is 8 past the 5120 entries of the per-pixel maps, so the row is refused even
        // though its line was parked.
        prepareScan(c.shape, 5128, 10);
        parkRow(c, 0, 0x40);
        std::vector<uint8_t> wide(scan().rowBytes);
        EXPECT_EQ(c.convert(scan(), wide.data()), 0) << "wider than the 5120 per-pixel maps";
    }
}

}  // namespace
}  // namespace kr4v::testing
