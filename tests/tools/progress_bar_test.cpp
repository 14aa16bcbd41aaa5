// The progress bar's text, and its silence off a terminal.

#include <gtest/gtest.h>

#include <cstdio>

#include "progress_bar.h"

namespace kr4v::tool {
namespace {

TEST(ProgressBar, RendersFilledCellsPercentAndRows) {
    EXPECT_EQ(renderProgress(0, 200, 10), "[----------]   0%  0/200 rows");
    EXPECT_EQ(renderProgress(100, 200, 10), "[#####-----]  50%  100/200 rows");
    EXPECT_EQ(renderProgress(200, 200, 10), "[##########] 100%  200/200 rows");
    EXPECT_EQ(renderProgress(300, 200, 10), "[##########] 100%  200/200 rows");
}

TEST(ProgressBar, DrawsNothingWhenNotATerminalOrQuiet) {
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(ProgressBar::shouldDraw(file, false));
    {
        ProgressBar bar(file, ProgressBar::shouldDraw(file, false), 100);
        bar.update(50);
        bar.update(100);
    }
    EXPECT_EQ(std::ftell(file), 0);
    std::fclose(file);
}

TEST(ProgressBar, RedrawsOnlyWhenThePercentChanges) {
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    {
        ProgressBar bar(file, true, 1000);
        for (uint32_t rows = 1; rows <= 1000; ++rows) bar.update(rows);
    }
    std::rewind(file);
    int redraws = 0;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) redraws += c == '\r';
    std::fclose(file);
    EXPECT_EQ(redraws, 101);  // 0% to 100%
}

}  // namespace
}  // namespace kr4v::tool
