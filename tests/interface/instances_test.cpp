// Two driver instances in one process, each with its own virtual scanner and
// document, scanning at the same time from two threads: each image is the
// image of its own document, as that instance scans it alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "interface/scanner.h"
#include "kr4vspi/kr4v_host.h"
#include "kr4vspi/kr4v_virtual.h"
#include "kr4vspi/kr4vspi.h"
#include "platform/device_port.h"
#include "support/fake_clock.h"

namespace kr4v::testing {
namespace {

// A virtual scanner attached for the test, and the interface slot it is
// listed under.
class AttachedScanner {
public:
    AttachedScanner(const std::string& name, const std::string& options)
        : id_(kr4v_virtual_attach(("name=" + name + "," + options).c_str())) {
        const auto members = platform::listInterfaces(platform::kScannerInterfaceClass);
        for (uint32_t m = 0; m < members.size(); ++m) {
            if (members[m].path.find("#" + name + "#") != std::string::npos) slot_ = m;
        }
    }
    ~AttachedScanner() {
        if (id_ >= 0) kr4v_virtual_detach(id_);
    }
    AttachedScanner(const AttachedScanner&) = delete;
    AttachedScanner& operator=(const AttachedScanner&) = delete;
    bool attached() const { return id_ >= 0 && slot_ >= 0; }
    uint32_t slot() const { return static_cast<uint32_t>(slot_); }

private:
    int id_;
    int slot_ = -1;
};

struct Image {
    int32_t started = 0;
    uint16_t status = 0xFFFF;
    uint32_t rows = 0;
    ParameterReport report{};
    std::vector<uint8_t> bytes;
};

// One colour scan of a 3 x 1 inch window at 150 dpi on `scanner`.
Image scanWindow(Scanner& scanner) {
    Image image;
    ScanParameters p{};
    p.left = 300;
    p.top = 300;
    p.right = 1200;
    p.bottom = 600;
    p.resolution = 150;
    p.scanMode = scanModeColor24;
    if (scanner.setParameters(&p) != 1) return image;
    scanner.getParameters(&image.report);
    StartScanRecord start{0, nullptr};
    image.started = scanner.startScan(&start);
    if (image.started == 1) {
        image.bytes.resize(size_t{image.report.rowBytes} * image.report.outputLines);
        image.status = statusOk;
        while (image.rows < image.report.outputLines && image.status == statusOk) {
            ReadDataRecord read{0, 0, 16, 0, image.bytes.data() + size_t{image.rows} * image.report.rowBytes};
            read.rowsWanted = static_cast<uint16_t>(std::min<uint32_t>(16, image.report.outputLines - image.rows));
            scanner.readScannedData(&read);
            image.status = read.status;
            image.rows += read.rowsDelivered;
        }
    }
    StatusRecord stop{};
    scanner.stopScan(&stop);
    return image;
}

// Mean absolute difference of two images of the same size.
double meanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int{a[i]} - int{b[i]});
    return a.empty() ? 0 : sum / static_cast<double>(a.size());
}

class ScannerInstancesTest : public ::testing::Test {
protected:
    ScannerInstancesTest() { kr4v_set_system_folder(KR4V_BUILD_SYSTEM_FOLDER); }
    ~ScannerInstancesTest() override { kr4v_set_system_folder(nullptr); }

    ScopedFakeClock fakeClock;
};

TEST_F(ScannerInstancesTest, TwoScannersScanTheirOwnDocumentsAtTheSameTime) {
    AttachedScanner chart("chartscanner", "document=chart,seed=5");
    AttachedScanner grey("greyscanner", "document=grey:0.15,seed=6");
    ASSERT_TRUE(chart.attached());
    ASSERT_TRUE(grey.attached());
    Scanner first(chart.slot());
    Scanner second(grey.slot());
    ASSERT_EQ(first.open(), 1);
    ASSERT_EQ(second.open(), 1);

    // Each alone, one after the other.
    const Image chartAlone = scanWindow(first);
    const Image greyAlone = scanWindow(second);
    ASSERT_EQ(chartAlone.rows, +chartAlone.report.outputLines);
    ASSERT_EQ(greyAlone.rows, +greyAlone.report.outputLines);
    ASSERT_EQ(chartAlone.bytes.size(), greyAlone.bytes.size());
    ASSERT_GT(meanDifference(chartAlone.bytes, greyAlone.bytes), 40.0) << "the documents differ";

    // Both at once, each from its own thread.
    Image chartTogether, greyTogether;
    std::thread other([&] { greyTogether = scanWindow(second); });
    chartTogether = scanWindow(first);
    other.join();

    for (const Image* image : {&chartTogether, &greyTogether}) {
        EXPECT_EQ(image->started, 1);
        EXPECT_EQ(image->status, statusOk);
        EXPECT_EQ(image->rows, +image->report.outputLines);
    }
    ASSERT_EQ(chartTogether.bytes.size(), chartAlone.bytes.size());
    ASSERT_EQ(greyTogether.bytes.size(), greyAlone.bytes.size());
    // Alike up to the sensor's noise, and far from the other document.
    EXPECT_LT(meanDifference(chartTogether.bytes, chartAlone.bytes), 3.0);
    EXPECT_LT(meanDifference(greyTogether.bytes, greyAlone.bytes), 3.0);
    EXPECT_GT(meanDifference(chartTogether.bytes, greyAlone.bytes), 40.0);
    EXPECT_GT(meanDifference(greyTogether.bytes, chartAlone.bytes), 40.0);

    EXPECT_EQ(first.close(), 1);
    EXPECT_EQ(second.close(), 1);
}

}  // namespace
}  // namespace kr4v::testing
