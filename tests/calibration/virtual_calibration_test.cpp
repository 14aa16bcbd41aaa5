// The calibration run against the virtual scanner's sensor model: real
// captures through the command set, the control channel and the bulk pipe.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "calibration/calibration_run.h"
#include "calibration/channel_measure.h"
#include "calibration/line_capture.h"
#include "calibration/settings_file.h"
#include "calibration/calibration_fields.h"
#include "kr4vspi/kr4v_virtual.h"
#include "platform/clock.h"
#include "support/fake_clock.h"
#include "platform/device_port.h"

namespace kr4v {
namespace {

class VirtualCalibrationTest : public ::testing::Test {
protected:
    // Clears the calibration fields, attaches a virtual scanner named "calib" with the given
    // options, finds its interface by that name, and opens its PIPE00 as the handle of port.
    void attach(const std::string& options) {
        calibration = CalibrationFields{};
        id_ = kr4v_virtual_attach(("firmware=1,name=calib," + options).c_str());
        ASSERT_GE(id_, 0);
        for (const auto& entry : platform::listInterfaces(platform::kScannerInterfaceClass)) {
            if (entry.path.find("calib") != std::string::npos) path_ = entry.path;
        }
        handle = platform::openPath((path_ + "\\PIPE00").c_str(), true);
        ASSERT_NE(handle, platform::kInvalidHandle);
        port.handle = handle;
    }
    // Also called at the end of each case, so the next attach starts from a fresh device;
    // resetting handle and id keeps the framework's own final call from closing or detaching
    // twice.
    void TearDown() override {
        if (handle != platform::kInvalidHandle) platform::closeHandle(handle);
        if (id_ >= 0) kr4v_virtual_detach(id_);
        handle = platform::kInvalidHandle;
        id_ = -1;
    }

    // A fresh white and dark capture with what the run left behind.
    std::array<ChannelLevels, 3> measureResult() {
        // Three 10240-byte buffers per capture, two lines of 5120 pixels; dark starts as a copy of
        // white's shape.
        std::vector<std::vector<uint8_t>> white(3, std::vector<uint8_t>(10240)), dark = white;
        std::array<ChannelLevels, 3> levels{};
        CaptureShape shape;
        for (bool isDark : {false, true}) {
            auto& buffers = isDark ? dark : white;
            CaptureRequest r;
            r.lineCount = 2;
            r.bufferRed = buffers[0].data();
            r.bufferGreen = buffers[1].data();
            r.bufferBlue = buffers[2].data();
            r.bufferBytes = 10240;
            // The AFE values and exposures the run left in calibration are used, so the capture
            // shows the levels the calibration reached.
            r.afe = calibratedAfeValues(calibration);
            r.exposure = workingExposures(calibration);
            r.dark = isDark ? 1 : 0;
            r.optionBit0 = r.optionBit1 = r.optionBit2 = 1;
            r.pixelCount = 5120;
            EXPECT_EQ(captureLines(port, r, shape), 1);
        }
        for (size_t c = 0; c < 3; ++c)
            levels[c] = measureChannel(white[c].data(), dark[c].data(), shape.pixelsPerLine, shape.linesPerColour);
        return levels;
    }

    kr4v::testing::ScopedFakeClock fakeClock;
    platform::Handle handle = platform::kInvalidHandle;
    CommandPort port;
    CalibrationFields calibration;
    // Wraps captureLines on this port for runCalibrationWith.
    LineCapture capture = [this](const CaptureRequest& r, CaptureShape& shape) {
        return captureLines(port, r, shape);
    };

private:
    int id_ = -1;
    std::string path_;
};

TEST_F(VirtualCalibrationTest, ConvergesToTheTargetsOfTheSettingsFile) {
    struct Case {
        const char* file;  // settings file text; null: none beside the library
        uint16_t whiteLow, whiteHigh, darkLow, darkHigh;
    };
    // With no file, runCalibration takes the defaults 225..235 and 15..25; the second case reads
    // 190..200 and 30..40 from a file and passes them in.
    const Case cases[] = {
        {nullptr, 225, 235, 15, 25},
        {"[ZQK]\nL1_R_W_MIN=190\nL1_R_W_MAX=200\nL1_G_W_MIN=190\nL1_G_W_MAX=200\n"
         "L1_B_W_MIN=190\nL1_B_W_MAX=200\nL1_R_D_MIN=30\nL1_R_D_MAX=40\nL1_G_D_MIN=30\n"
         "L1_G_D_MAX=40\nL1_B_D_MIN=30\nL1_B_D_MAX=40\n",
         190, 200, 30, 40},
    };
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "kr4v_virtual_zqkr4v.ini";
    for (const Case& c : cases) {
        attach("seed=3");
        const std::string what = c.file ? c.file : "defaults";
        if (c.file) {
            std::ofstream(file) << c.file;
            const CalibrationSettings settings = readCalibrationSettings(file.string());
            ASSERT_EQ(runCalibrationWith(calibration, 0, settings, capture), 1) << what;
        } else {
            // No file may sit beside the library, or it would replace the defaults this case
            // expects.
            ASSERT_FALSE(std::filesystem::exists(locateSettingsFile()));
            ASSERT_EQ(runCalibration(port, calibration, 0), 1);
        }
        const auto levels = measureResult();
        for (size_t ch = 0; ch < 3; ++ch) {
            // A fresh capture may differ by the sensor's noise: one level.
            EXPECT_GE(levels[ch].whiteMax + 1, c.whiteLow) << ch << what;
            EXPECT_LE(levels[ch].whiteMax, c.whiteHigh + 1) << ch << what;
            EXPECT_GE(levels[ch].darkMin + 1, c.darkLow) << ch << what;
            // This bound has no slack: EXPECT_LT against darkHigh + 1 requires darkMin to be at
            // most darkHigh.
            EXPECT_LT(levels[ch].darkMin, c.darkHigh + 1) << ch << what;
        }
        // Detaches and closes here, so the next case attaches its own device.
        TearDown();
    }
    // The temporary settings file is removed once both cases are done.
    std::filesystem::remove(file);
}

TEST_F(VirtualCalibrationTest, ADarkLevelInWindowAtOnceKeepsTheFirstOptionBits) {
    // With the virtual sensor's dark level at 10, the first dark capture already falls within the
    // targets, so the second request is a white one and all requests keep bits 1, 0, 0.
    attach("dark-level=10");
    std::vector<CaptureRequest> requests;
    // Records each request before passing it on to a real capture.
    const LineCapture recording = [&](const CaptureRequest& r, CaptureShape& shape) {
        requests.push_back(r);
        return captureLines(port, r, shape);
    };
    // Default-built settings, with no file read.
    EXPECT_EQ(runCalibrationWith(calibration, 0, CalibrationSettings{}, recording), 1);
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[0].dark, 1);
    EXPECT_EQ(requests[1].dark, 0) << "stage 1 ended after one pass";
    for (const CaptureRequest& r : requests) {
        EXPECT_EQ(r.optionBit0, 1);
        EXPECT_EQ(r.optionBit1, 0);
        EXPECT_EQ(r.optionBit2, 0);
    }
}

}  // namespace
}  // namespace kr4v
