// The information exports and _Close as a front end sees them: only the
// public header and the shared library.
#include <gtest/gtest.h>

#include <cstring>

#include "kr4vspi/kr4vspi.h"

namespace {

// No fixture runs here, so these tests call the exports with no connection opened first.
TEST(PublicExports, VersionIsOneTwoAndStatusIsLeftAlone) {
    VersionInfoRecord record;
    std::memset(&record, 0xEE, sizeof record);
    EXPECT_EQ(GetVersionInfo(&record), 1);
    // The version call fills major and minor but leaves status at its fill value.
    EXPECT_EQ(+record.status, 0xEEEE);
    EXPECT_EQ(+record.major, 1);
    EXPECT_EQ(+record.minor, 2);
}

TEST(PublicExports, GammaShapePerScanMode) {
    struct Case {
        uint16_t mode, inputBits, outputBits;
    };
    // Modes 0, 1 and 2 take 12-bit input to 8-bit output, and modes 9 and 10 keep 16 bits. Any
    // other mode, such as 5 or 0xFFFF, gets 8 and 8 and still reports ok.
    const Case cases[] = {{0, 12, 8}, {1, 12, 8}, {2, 12, 8}, {9, 16, 16},
                          {10, 16, 16}, {5, 8, 8}, {0xFFFF, 8, 8}};
    for (const Case& c : cases) {
        GammaInfoRecord record{0xEEEE, c.mode, 0, 0};
        EXPECT_EQ(GetGammaInfo(&record), 1);
        EXPECT_EQ(+record.status, statusOk) << c.mode;
        EXPECT_EQ(+record.scanMode, c.mode);
        EXPECT_EQ(+record.inputBits, c.inputBits) << c.mode;
        EXPECT_EQ(+record.outputBits, c.outputBits) << c.mode;
    }
}

TEST(PublicExports, ClosedConnectionReportsNotOpenAndCloseKeepsItsResult) {
    DeviceStatusRecord status;
    std::memset(&status, 0xEE, sizeof status);
    EXPECT_EQ(GetDeviceStatus(&status), 1);
    EXPECT_EQ(+status.status, statusNotOpen);
    // The reserved bytes are cleared even though the record was filled with 0xEE.
    for (uint8_t b : status.reserved) EXPECT_EQ(b, 0);

    // Closing an already closed connection returns the kept result again instead of resetting it.
    const int32_t first = kr4v_close();
    EXPECT_EQ(kr4v_close(), first);
    EXPECT_EQ(GetDeviceStatus(&status), 1);
    EXPECT_EQ(+status.status, statusNotOpen);
}

// Every export that takes a record returns 0 on null.
TEST(PublicExports, NullRecordsAreRefusedWithoutACrash) {
    EXPECT_EQ(GetVersionInfo(nullptr), 0);
    EXPECT_EQ(GetDeviceInfo(nullptr), 0);
    EXPECT_EQ(GetGammaInfo(nullptr), 0);
    EXPECT_EQ(SetParameters(nullptr), 0);
    EXPECT_EQ(GetParameters(nullptr), 0);
    EXPECT_EQ(StartScan(nullptr), 0);
    EXPECT_EQ(ReadScannedData(nullptr), 0);
    EXPECT_EQ(StopScan(nullptr), 0);
    EXPECT_EQ(CarriageHome(nullptr), 0);
    EXPECT_EQ(PowerControl(nullptr), 0);
    EXPECT_EQ(GetDeviceStatus(nullptr), 0);
    EXPECT_EQ(GetKeyStatus(nullptr), 0);
}

TEST(PublicExports, ReadingWithoutAScanDeliversNothing) {
    uint8_t row[16] = {};
    // Fields: status, colour order, four rows wanted, rows delivered, and the row buffer. Both
    // filled fields must be overwritten.
    ReadDataRecord record{0xEEEE, 0, 4, 0xEEEE, row};
    ReadScannedData(&record);
    EXPECT_EQ(+record.rowsDelivered, 0);
    EXPECT_EQ(+record.status, statusScanEnded);
}

}  // namespace
