// ReadScannedData: one RowConverter call per row, progress every 100 rows,
// cancel, failure and colour order. A counting converter stands in for the
// data path.
#include <atomic>
#include <memory>

#include "interface/interface_fixture.h"

namespace kr4v::testing {
namespace {

// These globals are shared by the converter and the callback and outlive a test, so the fixture
// constructor resets each one.
std::atomic<int> converted{0};
// Minus one never fails; otherwise the converter returns 0 once this many rows are converted.
std::atomic<int> failAfter{-1};  // rows to convert before reporting failure
std::vector<uint32_t> progressCalls;
int32_t progressAnswer = 1;

// Writes a running count into the first byte of each row, so the byte at a row's offset shows
// which conversion filled it.
int32_t countingConverter(ScanSession&, uint8_t* row) {
    if (failAfter >= 0 && converted >= failAfter) return 0;
    row[0] = static_cast<uint8_t>(converted++);
    return 1;
}

// Records the row number it is given; returning 0 asks the read to cancel.
int32_t recordProgress(uint32_t rows) {
    progressCalls.push_back(rows);
    return progressAnswer;
}

class ReadScannedDataTest : public InterfaceTest {
protected:
    ReadScannedDataTest() {
        converted = 0;
        failAfter = -1;
        progressCalls.clear();
        progressAnswer = 1;
        // A scan under way: a session without a store, which the counting
        // converter does not need.
        defaultState().session = std::make_shared<ScanSession>();
        defaultState().rowConverter = &countingConverter;
        // With two bytes per row, row n lands at offset 2n.
        defaultState().rowBytes = 2;
        defaultState().progressCallback = &recordProgress;
    }
    ReadDataRecord read(uint16_t rows, uint16_t order = 0) {
        // Two spare bytes beyond the rows, filled with 0xEE, sit past the last row.
        buffer.assign(size_t{rows} * 2 + 2, 0xEE);
        ReadDataRecord record{0xEEEE, order, rows, 0xEEEE, buffer.data()};
        result = ReadScannedData(&record);
        return record;
    }
    std::vector<uint8_t> buffer;
    int32_t result = -1;
};

TEST_F(ReadScannedDataTest, ProgressEveryHundredRowsOfEachCall) {
    for (int call = 0; call < 4; ++call) {
        progressCalls.clear();
        const ReadDataRecord r = read(250);
        EXPECT_EQ(result, 1);
        EXPECT_EQ(+r.status, statusOk);
        EXPECT_EQ(+r.rowsDelivered, 250);
        // Numbering restarts with each call: 250 rows bring callbacks at rows 1, 101 and 201.
        EXPECT_EQ(progressCalls, (std::vector<uint32_t>{1, 101, 201}));
    }
    EXPECT_EQ(converted, 1000);
    // Four calls of 250 rows make 1000 conversions counting 0 to 999, and the last row sits at
    // offset 2 × 249.
    EXPECT_EQ(buffer[2 * 249], static_cast<uint8_t>(999));  // rows land rowBytes apart
}

// A callback answering 0 at the first report ends the call with one row converted and delivered.
// The call still returns 1, with status cancelled.
TEST_F(ReadScannedDataTest, CancelAtTheFirstCallbackDeliversOneRow) {
    progressAnswer = 0;
    const ReadDataRecord r = read(250);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(+r.status, statusCancelled);
    EXPECT_EQ(+r.rowsDelivered, 1);
    EXPECT_EQ(converted, 1);
}

TEST_F(ReadScannedDataTest, ConverterFailureEndsTheCallAndTheNextOne) {
    // The converter refuses the 31st row, so the call returns 1 with 30 rows and status
    // scan-ended.
    failAfter = 30;
    ReadDataRecord r = read(100);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(+r.status, statusScanEnded);
    EXPECT_EQ(+r.rowsDelivered, 30);

    // Once the session is marked failed, the next call delivers nothing and returns 0.
    defaultState().session->scanFailed = 1;
    r = read(100);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(+r.status, statusScanEnded);
    EXPECT_EQ(+r.rowsDelivered, 0);
}

TEST_F(ReadScannedDataTest, ZeroRowsCallsNothing) {
    const ReadDataRecord r = read(0);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(+r.status, statusOk);
    EXPECT_EQ(+r.rowsDelivered, 0);
    EXPECT_EQ(converted, 0);
    EXPECT_TRUE(progressCalls.empty());
}

// Even a read of zero rows sets the sample positions. Order 0 places red at 0 and blue at 2; order
// 1 swaps red and blue, and green stays at 1.
TEST_F(ReadScannedDataTest, ColourOrderSetsTheSamplePositions) {
    read(0, 0);
    EXPECT_EQ(defaultState().channelPosRed, 0);
    EXPECT_EQ(defaultState().channelPosBlue, 2);
    read(0, 1);
    EXPECT_EQ(defaultState().channelPosRed, 2);
    EXPECT_EQ(defaultState().channelPosGreen, 1);
    EXPECT_EQ(defaultState().channelPosBlue, 0);
}

// StartScan writes the started status into the record even when it refuses because no parameters
// were set.
TEST_F(ReadScannedDataTest, StartScanStatusIsFortyThreeEvenWhenRefused) {
    StartScanRecord start{0, &recordProgress};
    EXPECT_EQ(StartScan(&start), 0);  // no parameters set
    EXPECT_EQ(+start.status, statusScanStarted);
}

}  // namespace
}  // namespace kr4v::testing
