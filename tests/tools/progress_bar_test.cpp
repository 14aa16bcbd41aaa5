// The progress bar's text, and its silence off a terminal.

#include <gtest/gtest.h>

#include <cstdio>

#include "progress_bar.h"

namespace kr4v::tool {
namespace {

// At 80 columns the bar has 40 cells, and 100 of 200 rows fills 20 of them. A row count above the
// total is shown as the total, so 300 reads 100% and 200/200.
TEST(ProgressBar, RendersFilledCellsPercentAndRows) {
    const std::string bar40(40, '#');
    EXPECT_EQ(renderProgress(0, 200, 80), "[" + std::string(40, '-') + "]   0%  0/200 rows");
    EXPECT_EQ(renderProgress(100, 200, 80), "[" + std::string(20, '#') + std::string(20, '-') + "]  50%  100/200 rows");
    EXPECT_EQ(renderProgress(300, 200, 80), "[" + bar40 + "] 100%  200/200 rows");
}

// Never as wide as the window, so the line never wraps; narrow windows
// drop the row count, then the bar.
TEST(ProgressBar, FitsTheTerminalsWidth) {
    // At 40 columns the bar shrinks to 18 cells; at 20 the row count is dropped; at 12 the bar is
    // dropped as well. At 3 columns even " 50%" is cut to its first 2 characters, one less than
    // the width.
    const std::pair<int, std::string> cases[] = {
        {40, "[#########---------]  50%  100/200 rows"},
        {20, "[######------]  50%"},
        {12, " 50%"},
        {3, " 5"},
    };
    for (const auto& [columns, text] : cases) {
        EXPECT_EQ(renderProgress(100, 200, columns), text) << columns;
        EXPECT_LT(static_cast<int>(text.size()), columns);
    }
}

TEST(ProgressBar, DrawsNothingWhenNotATerminalOrQuiet) {
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    // A temporary file is not a terminal, so nothing is drawn even when quiet is false.
    EXPECT_FALSE(ProgressBar::shouldDraw(file, false));
    {
        ProgressBar bar(file, ProgressBar::shouldDraw(file, false), 100);
        bar.update(50);
        bar.update(100);
    }
    // Nothing was written, not even when the bar was destroyed.
    EXPECT_EQ(std::ftell(file), 0);
    std::fclose(file);
}

TEST(ProgressBar, RedrawsOnlyWhenThePercentChanges) {
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    {
        // Passing true forces drawing on, even though the stream is not a terminal.
        ProgressBar bar(file, true, 1000);
        for (uint32_t rows = 1; rows <= 1000; ++rows) bar.update(rows);
    }
    std::rewind(file);
    int redraws = 0;
    // Each carriage return counts as one redraw. Rows 1 to 1000 cover every percent from 0 to 100,
    // which makes 101 distinct values.
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) redraws += c == '\r';
    std::fclose(file);
    EXPECT_EQ(redraws, 101);  // 0% to 100%
}

}  // namespace
}  // namespace kr4v::tool
