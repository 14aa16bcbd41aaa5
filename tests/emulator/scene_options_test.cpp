// Option text of the virtual scanner's scene.
#include <gtest/gtest.h>

#include <string>

#include "emulator/scene.h"

namespace kr4v::virt {
namespace {

// Each case starts from a fresh SceneOptions, so a refused value in one case can't leave state
// behind for the next. The key and value are streamed into the failure message to name the failing
// case.
TEST(SceneOptions, AcceptsKnownKeysWithinTheirRangeOnly) {
    struct Case {
        const char* key;
        const char* value;
        bool accepted;
    };
    // The cases mark the edges. A seed must be a non-negative integer with no trailing text.
    // sensor-pixels takes 5120 but refuses 5000 and 20000. A grey level needs a number after the
    // colon and must lie in 0..1. nan and empty values are refused, pattern takes 1 but not 2, and
    // unknown keys such as colour or the empty key are refused.
    const Case cases[] = {
        {"seed", "12345", true},           {"seed", "-1", false},
        {"seed", "12x", false},            {"sensor-pixels", "5120", true},
        {"sensor-pixels", "5000", false},  {"sensor-pixels", "20000", false},
        {"led-red", "0.5", true},          {"led-blue", "-0.1", false},
        {"lamp-green", "0.9", true},       {"prnu", "0.02", true},
        {"prnu", "abc", false},            {"prnu", "", false},
        {"noise", "0", true},              {"noise", "nan", false},
        {"offset-step", "1.6", true},      {"gain-slope", "0.01", true},
        {"dark-level", "12", true},        {"strip", "1.5", false},
        {"document-dpi", "0", false},      {"document-dpi", "300", true},
        {"document", "chart", true},       {"document", "grey:0.5", true},
        {"document", "grey:1.5", false},   {"document", "grey:", false},
        {"document", "", false},           {"document", "/tmp/page.png", true},
        {"film", "grey:0", true},          {"film", "none", true},
        {"document", "page", true},
        {"pattern", "1", true},            {"pattern", "2", false},
        {"colour", "1", false},            {"", "1", false},
    };
    for (const Case& c : cases) {
        SceneOptions options;
        EXPECT_EQ(options.set(c.key, c.value), c.accepted) << c.key << "=" << c.value;
    }
}

// set reports whether the value was taken. The last two checks show that a refused value leaves
// the field exactly as the earlier accepted set left it.
TEST(SceneOptions, SetsTheNamedNumberAndKeepsItOnRefusal) {
    SceneOptions options;
    ASSERT_TRUE(options.set("led-green", "0.5"));
    ASSERT_TRUE(options.set("seed", "99"));
    ASSERT_TRUE(options.set("pattern", "1"));
    EXPECT_EQ(options.led[1], 0.5);
    // led-green writes slot 1 of led. This line shows that slot 0 keeps its default, so a key
    // touches only its own colour.
    EXPECT_EQ(options.led[0], SceneOptions{}.led[0]);
    EXPECT_EQ(options.seed, 99u);
    EXPECT_TRUE(options.pattern);
    EXPECT_FALSE(options.set("seed", "7z"));
    EXPECT_FALSE(options.set("led-green", "-3"));
    EXPECT_EQ(options.seed, 99u);
    EXPECT_EQ(options.led[1], 0.5);
}

}  // namespace
}  // namespace kr4v::virt
