// Calls a front end makes around a running scan on the virtual scanner: new
// parameters during a scan, a key query or a service request between reads,
// a start the scanner does not take and a scanner gone before the start.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/default_scanner.h"
#include "kr4vspi/kr4v_host.h"
#include "kr4vspi/kr4vspi.h"
#include "platform/clock.h"
#include "support/fake_clock.h"
#include "support/virtual_scanner.h"

namespace kr4v::testing {
namespace {

ScanParameters parameters(uint16_t mode, uint16_t dpi) {
    ScanParameters p{};
    p.left = 300;
    p.top = 300;
    p.right = 900;
    p.bottom = 400;
    p.resolution = dpi;
    p.scanMode = mode;
    p.lineArtThreshold = 128;
    return p;
}

class ScanCallOrderTest : public ::testing::Test {
protected:
    ScanCallOrderTest() {
        resetDefaultScanner();
        kr4v_set_system_folder(KR4V_BUILD_SYSTEM_FOLDER);
    }
    ~ScanCallOrderTest() override {
        StatusRecord stop{};
        StopScan(&stop);
        kr4v_close();
        resetDefaultScanner();
        kr4v_set_system_folder(nullptr);
    }

    // SetParameters and StartScan for `mode`; the rows per read.
    uint32_t start(uint16_t mode, uint16_t dpi = 150) {
        ScanParameters p = parameters(mode, dpi);
        EXPECT_EQ(SetParameters(&p), 1);
        ParameterReport report{};
        GetParameters(&report);
        rowBytes_ = report.rowBytes;
        StartScanRecord record{0, nullptr};
        EXPECT_EQ(StartScan(&record), 1);
        return report.outputLines;
    }
    // One ReadScannedData of `rows` rows; its status, rows delivered in *got.
    uint16_t read(uint16_t rows, uint32_t* got = nullptr) {
        image_.assign(size_t{rowBytes_} * rows, 0);
        ReadDataRecord record{0, 0, rows, 0, image_.data()};
        ReadScannedData(&record);
        if (got) *got = record.rowsDelivered;
        return record.status;
    }
    static bool scanRuns() { return defaultState().readerThread.started() || defaultState().session != nullptr; }

    ScopedFakeClock fakeClock;

private:
    uint32_t rowBytes_ = 0;
    std::vector<uint8_t> image_;
};

// New parameters during a scan end that scan: a read after them finds no
// scan (status 29) rather than a converter of the new layout waiting on the
// old reader; the next start scans the new mode in full.
TEST_F(ScanCallOrderTest, NewParametersDuringAScanEndIt) {
    struct Case {
        const char* name;
        uint16_t from, to;
    };
    const Case cases[] = {
        {"grey to colour", 1, 2},  {"grey to grey", 1, 1},        {"grey to grey16", 1, 9},
        {"colour to grey", 2, 1},  {"colour to line art", 2, 0}, {"grey to colour48", 1, 10},
    };
    VirtualScanner scanner("");
    ASSERT_TRUE(scanner.attached());
    ASSERT_EQ(kr4v_open(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.from);
        ASSERT_EQ(read(5), statusOk);
        ScanParameters next = parameters(c.to, 150);
        EXPECT_EQ(SetParameters(&next), 1);
        EXPECT_FALSE(scanRuns());
        uint32_t got = 99;
        EXPECT_EQ(read(5, &got), statusScanEnded);
        EXPECT_EQ(got, 0u);
        StatusRecord stop{};
        StopScan(&stop);
    }
    const uint32_t lines = start(2);
    uint32_t got = 0;
    EXPECT_EQ(read(static_cast<uint16_t>(lines), &got), statusOk);
    EXPECT_EQ(got, lines);
}

// A key query or a service request between reads leaves the scan's
// connection open and the scan delivers every row.
TEST_F(ScanCallOrderTest, KeysAndServiceRequestsBetweenReadsLeaveTheScanAlone) {
    struct Case {
        const char* name;
        void (*call)();
    };
    const Case cases[] = {
        {"GetKeyStatus",
         [] {
             uint8_t key = 0xEE;
             EXPECT_EQ(GetKeyStatus(&key), 0);
             EXPECT_EQ(key, 0xEE);
         }},
        {"TestEntry keys",
         [] {
             uint8_t key = 0xEE;
             TestEntry(7, &key);
         }},
        {"TestEntry ready", [] { EXPECT_EQ(TestEntry(1, nullptr), 1); }},
    };
    VirtualScanner scanner("");
    ASSERT_EQ(kr4v_open(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t lines = start(1);
        ASSERT_EQ(read(10), statusOk);
        const platform::Handle handle = defaultState().controlHandle;
        c.call();
        EXPECT_EQ(defaultState().controlHandle, handle);
        uint32_t got = 0;
        EXPECT_EQ(read(static_cast<uint16_t>(lines - 10), &got), statusOk);
        EXPECT_EQ(got, lines - 10);
        StatusRecord stop{};
        EXPECT_EQ(StopScan(&stop), 1);
    }
    // Outside a scan the key query asks the scanner and closes the handle.
    uint8_t key = 0xEE;
    EXPECT_EQ(GetKeyStatus(&key), 1);
    EXPECT_EQ(defaultState().controlHandle, platform::kInvalidHandle);
}

// A StartScan that returns 0 leaves no scan behind, and a scanner that
// does not answer costs no more than the failed exchanges themselves.
TEST_F(ScanCallOrderTest, AStartThatFailsLeavesNoScan) {
    struct Case {
        const char* name;
        const char* options;
        bool unplugBeforeStart;
        bool onlyTheStartCommand;  // calibrated already, shading skipped
    };
    const Case cases[] = {
        {"start command refused", "refuse=0x43", false, true},
        {"calibration cannot start its captures", "refuse=0x43", false, false},
        {"start-data request refused", "refuse=0x35", false, false},
        {"scanner gone before the start", "", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualScanner scanner(c.options);
        ASSERT_TRUE(scanner.attached());
        ASSERT_EQ(kr4v_open(), 1);
        ScanParameters p = parameters(2, 150);
        ASSERT_EQ(SetParameters(&p), 1);
        if (c.onlyTheStartCommand) {
            defaultState().calibrationNeeded = 0;
            defaultState().skipShading = 1;
        }
        if (c.unplugBeforeStart) scanner.unplug();
        const uint64_t before = platform::nowMs();
        StartScanRecord record{0, nullptr};
        EXPECT_EQ(StartScan(&record), 0);
        EXPECT_FALSE(scanRuns());
        if (c.unplugBeforeStart) {
            EXPECT_LT(platform::nowMs() - before, 2000u);
        }
        uint32_t got = 99;
        EXPECT_EQ(read(5, &got), statusScanEnded);
        EXPECT_EQ(got, 0u);
        kr4v_close();
        defaultState().skipShading = 0;
    }
}

}  // namespace
}  // namespace kr4v::testing
