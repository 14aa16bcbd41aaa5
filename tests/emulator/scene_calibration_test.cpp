// The sensor model against the driver's calibration search: with the default
// settings file's targets it must end with white 225..235 and dark 15..24 in
// every channel, at the flatbed strip and under the adapter's lamp, with its
// gain search settling instead of running out of passes.
#include <gtest/gtest.h>

#include "emulator/scene.h"
#include "tests/emulator/scene_calibration_loop.h"

namespace kr4v::virt {
namespace {

struct Setting {
    const char* name;
    uint64_t seed;
    double startLine;
    Light light;
};

class SceneCalibration : public ::testing::TestWithParam<Setting> {};

TEST_P(SceneCalibration, ReachesTheDefaultTargets) {
    SceneOptions options;
    options.seed = GetParam().seed;
    const Scene scene(options);
    const testing::CalibrationOutcome outcome = testing::calibrate(scene, GetParam().startLine, GetParam().light);
    // The gain search ends on its window rather than on its last pass, and
    // the whole run stays well below the longest the search can take (52).
    EXPECT_TRUE(outcome.gainSettled);
    EXPECT_LE(outcome.captures, 32);
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        EXPECT_GE(outcome.levels[c].whiteMax, 225);
        EXPECT_LE(outcome.levels[c].whiteMax, 235);
        EXPECT_GE(outcome.levels[c].darkMin, 15);
        EXPECT_LT(outcome.levels[c].darkMin, 25);
        EXPECT_GT(outcome.exposure[c], 0);
        EXPECT_LE(outcome.exposure[c], 343);
        // Reproduce the final measurement with the written values.
        uint64_t serial = 1000;
        const testing::Levels check =
            testing::measure(scene, GetParam().startLine, c, outcome.offset[c], testing::encodeGain(outcome.gain[c]),
                             outcome.exposure[c], GetParam().light, serial);
        EXPECT_NEAR(check.whiteMax, outcome.levels[c].whiteMax, 2);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, SceneCalibration,
    ::testing::Values(Setting{"home", 1, 0, Light::Leds}, Setting{"seed2", 2, 0, Light::Leds},
                      Setting{"seed3", 3, 0, Light::Leds}, Setting{"stripMiddle", 4, 30, Light::Leds},
                      Setting{"stripAt1200dpi", 5, 20.5, Light::Leds},
                      Setting{"adapter", 1, 2600, Light::TransparencyLamp},
                      Setting{"adapterSeed7", 7, 2600, Light::TransparencyLamp}),
    [](const ::testing::TestParamInfo<Setting>& info) { return info.param.name; });

}  // namespace
}  // namespace kr4v::virt
