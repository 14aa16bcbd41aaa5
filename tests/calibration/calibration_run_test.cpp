// The six-stage calibration run against a sensor model: a CIS whose output
// is (signal x AFE gain) + pedestal + offset, the signal being the dark
// current plus, with the lamp on, exposure x sensitivity.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <vector>

#include "calibration/calibration_run.h"
#include "calibration/channel_measure.h"
#include "calibration/calibration_fields.h"

namespace kr4v {
namespace {

// The calibration fields the runs of a test work on.
CalibrationFields calibration;

struct ChannelSensor {
    double sensitivity = 0.5;  // signal per exposure unit with the lamp on
    double darkCurrent = 4;    // signal with the lamp off
    double pedestal = 40;      // output at offset 32 with no signal
};

struct SensorModel {
    std::array<ChannelSensor, 3> channels{};
    double levelsPerOffset = 4;

    static double gainFactor(uint8_t gain) { return 1.0 + gain / 48.0; }

    uint8_t level(int c, uint8_t offset, uint8_t gain, uint16_t exposure, bool dark) const {
        const ChannelSensor& s = channels[static_cast<size_t>(c)];
        const double signal = s.darkCurrent + (dark ? 0.0 : s.sensitivity * exposure);
        const double v = signal * gainFactor(gain) + s.pedestal + (offset - 32) * levelsPerOffset;
        return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
    }
};

// One capture as the run asked for it, with the exposures it sent.
struct CaptureRecord {
    CaptureRequest request;
    std::array<uint16_t, 3> exposures;
};

uint8_t offsetOf(const AfeValues& a, int c) { return c == 0 ? a.offsetRed : c == 1 ? a.offsetGreen : a.offsetBlue; }
uint8_t gainOf(const AfeValues& a, int c) { return c == 0 ? a.gainRed : c == 1 ? a.gainGreen : a.gainBlue; }

// The capture of the driver replaced by the model; `fails` picks captures
// that come back short.
class ModelledScanner {
public:
    explicit ModelledScanner(SensorModel model) : model_(model) {}

    std::function<bool(const CaptureRecord&)> fails = [](const CaptureRecord&) { return false; };
    // A level to put in place of the model's for one channel, or -1.
    std::function<int(const CaptureRecord&, int channel)> overrideLevel = [](const CaptureRecord&, int) { return -1; };

    int32_t capture(const CaptureRequest& r, CaptureShape& shape) {
        CaptureRecord record{r, {r.exposure.red, r.exposure.green, r.exposure.blue}};
        records.push_back(record);
        shape = {5120, 2};
        if (fails(record)) return 0;
        std::array<uint8_t*, 3> buffers{r.bufferRed, r.bufferGreen, r.bufferBlue};
        for (int c = 0; c < 3; ++c) {
            int v = overrideLevel(record, c);
            if (v < 0) v = model_.level(c, offsetOf(r.afe, c), gainOf(r.afe, c), record.exposures[static_cast<size_t>(c)], r.dark == 1);
            std::memset(buffers[static_cast<size_t>(c)], v, 2 * 5120);
        }
        return 1;
    }

    LineCapture asCapture() {
        return [this](const CaptureRequest& r, CaptureShape& shape) { return capture(r, shape); };
    }

    // Levels the scanner gives with what the run left in the fields.
    uint8_t finalLevel(int c, bool dark) const {
        const CalibrationFields& s = calibration;
        const AfeValues afe = calibratedAfeValues(s);
        const std::array<uint16_t, 3> exposure{s.calibratedExposureRed, s.calibratedExposureGreen,
                                               s.calibratedExposureBlue};
        return model_.level(c, offsetOf(afe, c), gainOf(afe, c), exposure[static_cast<size_t>(c)], dark);
    }

    std::vector<CaptureRecord> records;

private:
    SensorModel model_;
};

SensorModel threeColourSensor() {
    SensorModel m;
    m.channels[0] = {0.80, 4, 40};
    m.channels[1] = {0.70, 6, 36};
    m.channels[2] = {0.62, 3, 44};
    return m;
}

class CalibrationRunTest : public ::testing::Test {
protected:
    void SetUp() override { calibration = CalibrationFields{}; }
};

TEST_F(CalibrationRunTest, ConvergesToTheDefaultTargetsInEveryChannel) {
    ModelledScanner scanner(threeColourSensor());
    const CalibrationSettings settings;
    ASSERT_EQ(runCalibrationWith(calibration, 0, settings, scanner.asCapture()), 1);
    for (int c = 0; c < 3; ++c) {
        EXPECT_GE(scanner.finalLevel(c, false), 225) << c;
        EXPECT_LE(scanner.finalLevel(c, false), 235) << c;
        EXPECT_GE(scanner.finalLevel(c, true), 15) << c;
        EXPECT_LT(scanner.finalLevel(c, true), 25) << c;
    }
    const CalibrationFields& s = calibration;
    EXPECT_EQ(s.exposureStartRed, 4);
    EXPECT_EQ(s.calibratedExposureGreen, s.exposureGreen);
    EXPECT_EQ(s.shadingFactor, 100);
    EXPECT_EQ(s.blackShading, 1);
    EXPECT_EQ(s.captureOk, 1);
    EXPECT_LE(scanner.records.size(), 52u);
    // Every capture: calibration window, 600 dpi, option bit 0 set.
    for (const CaptureRecord& r : scanner.records) {
        EXPECT_EQ(r.request.lineCount, 2);
        EXPECT_EQ(r.request.pixelCount, 5120);
        EXPECT_EQ(r.request.resolutionX, 600);
        EXPECT_EQ(r.request.optionBit0, 1);
    }
    // The first capture is a dark one at the start values.
    EXPECT_EQ(scanner.records.front().request.dark, 1);
    EXPECT_EQ(scanner.records.front().exposures[0], 343);
    EXPECT_EQ(scanner.records.front().request.afe.offsetGreen, 32);
}

TEST_F(CalibrationRunTest, OtherTargetsMoveTheResults) {
    ModelledScanner scanner(threeColourSensor());
    CalibrationSettings settings;
    for (ChannelTargets& t : settings.channels) {
        t.whiteLow = 180;
        t.whiteHigh = 190;
        t.darkLow = 28;
        t.darkHigh = 36;
    }
    settings.channels[2].whiteLow = 200;
    settings.channels[2].whiteHigh = 212;
    settings.factor = 80;
    settings.blackShading = 0;
    settings.rawData = 1;
    ASSERT_EQ(runCalibrationWith(calibration, 0, settings, scanner.asCapture()), 1);
    for (int c = 0; c < 3; ++c) {
        const auto& t = settings.channels[static_cast<size_t>(c)];
        EXPECT_GE(scanner.finalLevel(c, false), t.whiteLow) << c;
        EXPECT_LE(scanner.finalLevel(c, false), t.whiteHigh) << c;
        EXPECT_GE(scanner.finalLevel(c, true), t.darkLow) << c;
        EXPECT_LT(scanner.finalLevel(c, true), t.darkHigh) << c;
    }
    EXPECT_EQ(calibration.shadingFactor, 80);
    EXPECT_EQ(calibration.blackShading, 0);
    EXPECT_EQ(calibration.rawData, 1);
}

TEST_F(CalibrationRunTest, DarkInWindowAtOnceEndsStageOneAfterOnePass) {
    SensorModel model = threeColourSensor();
    for (ChannelSensor& s : model.channels) s.pedestal = 10 - s.darkCurrent * SensorModel::gainFactor(2);
    ModelledScanner scanner(model);
    ASSERT_EQ(runCalibrationWith(calibration, 0, CalibrationSettings{}, scanner.asCapture()), 1);
    // Stage 1 made one capture; stage 2 begins with a white one.
    ASSERT_GE(scanner.records.size(), 2u);
    EXPECT_EQ(scanner.records[0].request.dark, 1);
    EXPECT_EQ(scanner.records[1].request.dark, 0);
    for (const CaptureRecord& r : scanner.records) {
        EXPECT_EQ(r.request.optionBit0, 1);
        EXPECT_EQ(r.request.optionBit1, 0);
        EXPECT_EQ(r.request.optionBit2, 0);
    }
}

TEST_F(CalibrationRunTest, LaterStagesCarryAllOptionBitsOnceStageOneTookASecondPass) {
    ModelledScanner scanner(threeColourSensor());
    runCalibrationWith(calibration, 0, CalibrationSettings{}, scanner.asCapture());
    ASSERT_GE(scanner.records.size(), 3u);
    EXPECT_EQ(scanner.records[0].request.optionBit1, 0);
    EXPECT_EQ(scanner.records[1].request.optionBit1, 1);
    EXPECT_EQ(scanner.records.back().request.optionBit2, 1);
}

TEST_F(CalibrationRunTest, ACaptureFailingInStageThreeEndsTheRunAndKeepsTheAfeValues) {
    ModelledScanner scanner(threeColourSensor());
    CalibrationSettings settings;
    settings.channels[0].centringGain = 3;  // tells stage 3 apart
    scanner.fails = [](const CaptureRecord& r) { return r.request.afe.gainRed == 3; };
    CalibrationFields& s = calibration;
    s.afeOffsetRed = 40;
    s.afeGainBlue = 9;
    EXPECT_EQ(runCalibrationWith(calibration, 0, settings, scanner.asCapture()), 0);
    EXPECT_EQ(s.captureOk, 0);
    EXPECT_EQ(s.afeOffsetRed, 40);
    EXPECT_EQ(s.afeGainBlue, 9);
    // The capture that failed is the last one, and the exposures the coarse
    // search reached are kept as calibrated.
    EXPECT_EQ(scanner.records.back().request.afe.gainRed, 3);
    EXPECT_EQ(s.calibratedExposureRed, scanner.records.back().exposures[0]);
    EXPECT_EQ(s.calibratedExposureBlue, scanner.records.back().exposures[2]);
    EXPECT_NE(s.calibratedExposureRed, 325);
}

TEST_F(CalibrationRunTest, FailedCapturesInStagesTwoAndFiveAreNotActedUpon) {
    ModelledScanner scanner(threeColourSensor());
    int whiteCaptures = 0;
    // Fails the second white capture (stage 2); the run goes on.
    scanner.fails = [&](const CaptureRecord& r) { return r.request.dark == 0 && ++whiteCaptures == 2; };
    EXPECT_EQ(runCalibrationWith(calibration, 0, CalibrationSettings{}, scanner.asCapture()), 1);
    EXPECT_GT(scanner.records.size(), 10u);
}

TEST_F(CalibrationRunTest, OffsetsEndWithinOneToSixtyThree) {
    struct Case {
        double pedestal;
        uint8_t offset;
    };
    // Far too bright a dark level drives every offset down past 0; far too
    // dark a level drives it up to 63 and stage 5 adds 3 more.
    for (const Case c : {Case{400, 1}, Case{-400, 63}}) {
        calibration = CalibrationFields{};
        SensorModel model = threeColourSensor();
        for (ChannelSensor& s : model.channels) s.pedestal = c.pedestal;
        ModelledScanner scanner(model);
        runCalibrationWith(calibration, 0, CalibrationSettings{}, scanner.asCapture());
        const CalibrationFields& s = calibration;
        EXPECT_EQ(s.afeOffsetRed, c.offset) << c.pedestal;
        EXPECT_EQ(s.afeOffsetGreen, c.offset) << c.pedestal;
        EXPECT_EQ(s.afeOffsetBlue, c.offset) << c.pedestal;
        for (uint8_t gain : {s.afeGainRed, s.afeGainGreen, s.afeGainBlue}) {
            EXPECT_GE(gain, 1);
            EXPECT_LE(gain, 63);
        }
        for (const CaptureRecord& r : scanner.records) {
            EXPECT_LE(r.request.afe.offsetRed, 66) << "no wrap below 0";
        }
    }
}

TEST_F(CalibrationRunTest, ExposuresNeverWrapBelowZero) {
    struct Case {
        const char* stage;
        uint16_t ledStop;
        // White level of a channel, given how many red white captures came
        // before (1 = this is the first).
        std::function<int(size_t whites, int channel)> white;
    };
    const Case cases[] = {
        // A start exposure far above the coarse limit: the first pass finds
        // the white too dim (raised to 343), every later one too bright, so
        // the search asks for more than is left.
        {"coarse", 65535, [](size_t whites, int) { return whites <= 1 ? 20 : 255; }},
        // Red always too bright, green always too dim: the fine search's
        // step comes from green's exposure and is larger than red's.
        {"fine", 6000, [](size_t, int c) { return c == 0 ? 255 : c == 1 ? 100 : 230; }},
    };
    for (const Case& c : cases) {
        calibration = CalibrationFields{};
        ModelledScanner scanner(threeColourSensor());
        size_t whites = 0;
        scanner.overrideLevel = [&](const CaptureRecord& r, int channel) {
            if (r.request.dark == 1) return 20;
            if (channel == 0) ++whites;
            return c.white(whites, channel);
        };
        CalibrationSettings settings;
        settings.ledStop = c.ledStop;
        runCalibrationWith(calibration, 0, settings, scanner.asCapture());
        const uint16_t start = startExposure(settings);
        for (const CaptureRecord& r : scanner.records) {
            for (uint16_t e : r.exposures) ASSERT_LE(e, std::max<uint16_t>(start, 343)) << c.stage;
        }
        EXPECT_EQ(calibration.calibratedExposureRed, 0) << c.stage;
    }
}

TEST_F(CalibrationRunTest, FineSearchNeverRaisesAnExposureAboveTheCoarseOne) {
    // Green is far less sensitive: stage 6 wants more than the coarse
    // exposure; red is so sensitive that its halved exposure is below the
    // fine search's first step.
    SensorModel model = threeColourSensor();
    model.channels[0].sensitivity = 8.0;
    model.channels[1].sensitivity = 0.4;
    ModelledScanner scanner(model);
    CalibrationSettings settings;
    for (ChannelTargets& t : settings.channels) t.centringGain = 3;  // marks stage 3
    runCalibrationWith(calibration, 0, settings, scanner.asCapture());
    const auto stageThree = std::find_if(scanner.records.begin(), scanner.records.end(),
                                         [](const CaptureRecord& r) { return r.request.afe.gainRed == 3; });
    ASSERT_NE(stageThree, scanner.records.end());
    const std::array<uint16_t, 3> coarse = stageThree->exposures;
    for (auto r = stageThree; r != scanner.records.end(); ++r) {
        for (size_t c = 0; c < 3; ++c) EXPECT_LE(r->exposures[c], coarse[c]) << c;
    }
    EXPECT_LE(calibration.calibratedExposureGreen, coarse[1]);
    EXPECT_LE(calibration.calibratedExposureRed, coarse[0]);
}

TEST_F(CalibrationRunTest, StartExposureFollowsLedStop) {
    struct Case {
        uint16_t ledStop;
        uint16_t start;
    };
    for (const Case c : {Case{6000, 343}, Case{8000, 468}, Case{516, 1}, Case{300, 0}}) {
        calibration = CalibrationFields{};
        ModelledScanner scanner(threeColourSensor());
        CalibrationSettings settings;
        settings.ledStop = c.ledStop;
        runCalibrationWith(calibration, 0, settings, scanner.asCapture());
        EXPECT_EQ(scanner.records.front().exposures[1], c.start) << c.ledStop;
    }
}

}  // namespace
}  // namespace kr4v
