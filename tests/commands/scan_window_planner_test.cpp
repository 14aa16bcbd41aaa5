// The window planner: sampling counts from the DDAs, range checks, and the
// line order table for every arrangement, shift and channel layout.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "commands/line_order.h"
#include "commands/line_order.h"
#include "commands/scan_window_planner.h"

namespace kr4v {
namespace {

// Default window: 600 dpi base and resolution in both directions, 64 pixels by 1 line, layout 4,
// arrangement 5, shift 0. Each case overrides only the fields it names through designated
// initializers.
struct Window {
    uint16_t xBase = 600, yBase = 600, xRes = 600, yRes = 600, width = 64, height = 1;
    uint16_t layout = 4;
    uint8_t arrangement = 5, shift = 0;
};

struct Plan {
    // Outputs start at 0xEEEE and the result at -1, so a refused call that leaves them untouched
    // can be told apart from one that wrote them.
    int result = -1;
    uint16_t sensorPixels = 0xEEEE, linesToMove = 0xEEEE, outputPixels = 0xEEEE,
             outputLines = 0xEEEE;
    std::unique_ptr<std::array<uint16_t, kLineOrderEntries>> table;

    // Copies the first `count` table entries for whole-vector comparison; needs `table` set and
    // `count` no larger than kLineOrderEntries.
    std::vector<uint16_t> entries(std::size_t count) const {
        return {table->begin(), table->begin() + count};
    }
};

// Builds a fresh table and fills it with 0xFFFF, so entries the planner never writes stay visible
// to the bit 7 and refusal tests.
Plan plan(const Window& w) {
    Plan p;
    p.table = std::make_unique<std::array<uint16_t, kLineOrderEntries>>();
    p.table->fill(0xFFFF);
    p.result = planScanWindow(w.arrangement, w.shift, w.layout, w.xBase, w.yBase,
                              w.xRes, w.yRes, w.width, w.height, &p.sensorPixels, &p.linesToMove,
                              &p.outputPixels, &p.outputLines, p.table->data());
    return p;
}

// Worked vertical counts: 300 of 600 over 10 lines gives 5 output lines, 200 of 600 over 11 lines
// gives 4, and 300 of a 1200 base over 12 lines gives 3. An empty window gives zeros but is still
// accepted.
TEST(ScanWindowPlanner, CountsFollowTheDdas) {
    struct Case {
        const char* name;
        Window window;
        uint16_t sensorPixels, outputPixels, outputLines;
    };
    const Case cases[] = {
        {"600 of 600: every pixel", {.width = 1000}, 1024, 1024, 1},
        {"300 of 600: last pixel forced, made even", {.xRes = 300, .width = 1000}, 1022, 512, 1},
        {"300 of 600 vertically: no last line forced", {.yRes = 300, .height = 10}, 64, 64, 5},
        {"200 of 600 on 11 lines", {.yRes = 200, .height = 11}, 64, 64, 4},
        {"odd count made even before rounding", {.xRes = 300, .width = 124}, 126, 64, 1},
        {"width rounds up to 4", {.width = 65}, 128, 128, 1},
        {"empty window", {.width = 0, .height = 0}, 0, 0, 0},
        {"vertical base 1200", {.yBase = 1200, .yRes = 300, .height = 12}, 64, 64, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Plan p = plan(c.window);
        // Stops the case on refusal, so outputs still at 0xEEEE are never compared against
        // expected counts.
        ASSERT_EQ(p.result, 1);
        EXPECT_EQ(p.sensorPixels, c.sensorPixels);
        EXPECT_EQ(p.outputPixels, c.outputPixels);
        EXPECT_EQ(p.outputLines, c.outputLines);
        // linesToMove is the window height itself, not the sampled output line count, in every
        // case.
        EXPECT_EQ(p.linesToMove, c.window.height);
    }
}

// A refused window returns 0 and must leave every output and the table untouched. The width cases
// show the limit applies after rounding: 14397 rounds to 14400 and passes, while 14401 rounds to
// 14404 and fails.
TEST(ScanWindowPlanner, RefusesWindowsOutOfRangeAndLeavesOutputsAlone) {
    struct Case {
        const char* name;
        Window window;
        int result;
    };
    const Case cases[] = {
        {"width 14397 rounds to 14400", {.width = 14397}, 1},
        {"width 14400", {.width = 14400}, 1},
        {"width 14401 rounds to 14404", {.width = 14401}, 0},
        {"height 14400", {.height = 14400}, 1},
        {"height 14401", {.height = 14401}, 0},
        {"horizontal resolution 0", {.xRes = 0}, 0},
        {"horizontal resolution above base", {.xRes = 601}, 0},
        {"vertical resolution 0", {.yRes = 0}, 0},
        {"vertical resolution above base", {.yRes = 1200}, 0},
        {"base 0", {.xBase = 0, .xRes = 0}, 0},
        // 64 picks at 1 of 4000 need some 252,000 sensor pixels.
        {"sensor count beyond 16 bits", {.xBase = 4000, .xRes = 1, .width = 4}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Plan p = plan(c.window);
        EXPECT_EQ(p.result, c.result);
        // Only refused cases check the sentinels; accepted cases are only checked for their result
        // here.
        if (c.result == 0) {
            EXPECT_EQ(p.sensorPixels, 0xEEEE);
            EXPECT_EQ(p.linesToMove, 0xEEEE);
            EXPECT_EQ(p.outputPixels, 0xEEEE);
            EXPECT_EQ(p.outputLines, 0xEEEE);
            EXPECT_EQ(p.table->front(), 0xFFFF);
        }
    }
}

// Entry of output row `row` from plane position `plane` under `colours`.
uint16_t entry(uint16_t row, uint8_t plane, const std::array<uint8_t, 3>& colours) {
    // Looks up the colour code that the arrangement assigns to the plane position, then packs it
    // with the row the same way the planner does.
    return makeLineEntry(row, colours[plane]);
}

TEST(ScanWindowPlanner, LineOrderForEveryArrangementAndShift) {
    // Colour codes (3 red, 2 green, 1 blue) of plane positions 0, 1, 2.
    const std::array<std::array<uint8_t, 3>, 7> arrangements{{
        {3, 2, 1}, {3, 1, 2}, {2, 3, 1}, {2, 1, 3}, {1, 3, 2}, {1, 2, 3}, {1, 2, 3}}};
    // Arrival order of (row, plane) for four lines at full resolution: the
    // plane positions of line j arrive in slots 3 * (j + c * shift) + c.
    using Order = std::vector<std::pair<uint16_t, uint8_t>>;
    // With shift 0, each line's three planes arrive one after another, so the table lists them
    // line by line.
    const Order shift0{{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2},
                       {2, 0}, {2, 1}, {2, 2}, {3, 0}, {3, 1}, {3, 2}};
    // With shift 2, plane c of line j arrives in slot 3j + 7c, and the table lists pairs by
    // ascending slot. For example, (0, 1) at slot 7 comes after (2, 0) at slot 6 and before (3, 0)
    // at slot 9.
    const Order shift2{{0, 0}, {1, 0}, {2, 0}, {0, 1}, {3, 0}, {1, 1},
                       {2, 1}, {0, 2}, {3, 1}, {1, 2}, {2, 2}, {3, 2}};
    // Runs codes 0 through 6 inclusive; codes 5 and 6 share the same colour order.
    for (uint8_t code = 0; code <= 6; ++code) {
        for (const auto& [shift, order] : {std::pair{uint8_t{0}, shift0}, std::pair{uint8_t{2}, shift2}}) {
            SCOPED_TRACE(::testing::Message() << "arrangement " << int(code) << " shift " << int(shift));
            const Plan p = plan({.height = 4, .arrangement = code, .shift = shift});
            ASSERT_EQ(p.result, 1);
            std::vector<uint16_t> expected;
            for (const auto& [row, plane] : order) expected.push_back(entry(row, plane, arrangements[code]));
            // The 13th entry, just past the four lines' twelve planes, must be 0.
            expected.push_back(0);  // nothing after the last line
            EXPECT_EQ(p.entries(13), expected);
        }
    }
}

TEST(ScanWindowPlanner, LineOrderFollowsTheSelectedNativeLines) {
    // 300 of 600 over 10 lines selects lines 0, 2, 4, 6, 8 as rows 0..4.
    // With shift 1 their planes arrive in slots 3j + 4c, so the order shows
    // that the native line, not the row, places each plane.
    const Plan p = plan({.yRes = 300, .height = 10, .arrangement = 5, .shift = 1});
    ASSERT_EQ(p.result, 1);
    ASSERT_EQ(p.outputLines, 5);
    const std::array<uint8_t, 3> bgr{1, 2, 3};
    const std::vector<std::pair<uint16_t, uint8_t>> order{
        {0, 0}, {0, 1}, {1, 0}, {0, 2}, {1, 1}, {2, 0}, {1, 2}, {2, 1},
        {3, 0}, {2, 2}, {3, 1}, {4, 0}, {3, 2}, {4, 1}, {4, 2}};
    std::vector<uint16_t> expected;
    for (const auto& [row, plane] : order) expected.push_back(entry(row, plane, bgr));
    EXPECT_EQ(p.entries(15), expected);
}

// Layout 1 lists rows as blue, and layouts 2, 0 and 7 all list them as green. The shift of 3 has
// no effect here: each of the 5 rows gets one entry in row order.
TEST(ScanWindowPlanner, OneChannelLayoutsListRowsWithTheirColour) {
    struct Case {
        uint16_t layout;
        uint8_t colour;
    };
    for (const Case c : {Case{1, kBlueLine}, Case{2, kGreenLine}, Case{0, kGreenLine}, Case{7, kGreenLine}}) {
        SCOPED_TRACE(c.layout);
        const Plan p = plan({.yRes = 300, .height = 10, .layout = c.layout, .shift = 3});
        ASSERT_EQ(p.result, 1);
        std::vector<uint16_t> expected;
        for (uint16_t row = 0; row < 5; ++row) expected.push_back(makeLineEntry(row, c.colour));
        expected.push_back(0);
        EXPECT_EQ(p.entries(6), expected);
        // Everything after the rows is zeroed rather than left at the 0xFFFF fill, so one-channel
        // planning clears the whole table.
        EXPECT_TRUE(std::all_of(p.table->begin() + 5, p.table->end(), [](uint16_t e) { return e == 0; }));
    }
}

// Arrangement 0x85 has bit 7 set over code 5. Planning still succeeds and counts 4 lines, but no
// table entry is written.
TEST(ScanWindowPlanner, ArrangementWithBit7LeavesTheTableAlone) {
    const Plan p = plan({.height = 4, .arrangement = 0x85});
    ASSERT_EQ(p.result, 1);
    EXPECT_EQ(p.outputLines, 4);
    EXPECT_TRUE(std::all_of(p.table->begin(), p.table->end(), [](uint16_t e) { return e == 0xFFFF; }));
}

// 14400 lines of three planes with shift 32 must fill the table exactly. Its final entry is the
// last row's red plane, the plane that arrives last.
TEST(ScanWindowPlanner, LargestWindowFillsTheWholeTable) {
    const Plan p = plan({.width = 14400, .height = 14400, .shift = 32});
    ASSERT_EQ(p.result, 1);
    EXPECT_EQ(p.outputLines, 14400);
    const LineEntry last = decodeLineEntry(p.table->data(), kLineOrderEntries - 1);
    EXPECT_EQ(last.row, 14399);
    EXPECT_EQ(last.colour, kRedLine);
}

// Each entry keeps its colour in the top two bits and its row in the low 14 bits. For example,
// 0x4005 gives colour 1, row 5, and 0xFFFF gives colour 3, row 0x3FFF.
TEST(ScanWindowPlanner, DecodeLineEntrySplitsRowAndColour) {
    const uint16_t table[] = {0x0000, 0x4005, 0x8123, 0xFFFF};
    const std::pair<uint16_t, uint8_t> expected[] = {{0, 0}, {5, 1}, {0x123, 2}, {0x3FFF, 3}};
    for (std::size_t i = 0; i < 4; ++i) {
        const LineEntry e = decodeLineEntry(table, i);
        EXPECT_EQ(e.row, expected[i].first);
        EXPECT_EQ(e.colour, expected[i].second);
    }
}

}  // namespace
}  // namespace kr4v
