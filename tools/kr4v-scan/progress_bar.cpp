/*
 * Renders and draws a one-line text progress bar. renderProgress builds the line for a row count
 * within a column budget. ProgressBar rewrites that line in place after a carriage return and pads
 * with spaces over any longer earlier text. It reads the terminal width once, at construction, and
 * redraws only when the whole percentage changes or the last row arrives; finish ends the line
 * once, and the destructor calls it too.
 */
#include "progress_bar.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace kr4v::tool {

namespace {

constexpr int kMaxBarCells = 40;
constexpr int kMinBarCells = 10;
constexpr int kDefaultColumns = 80;

// Caps rows at total and widens to 64 bits before multiplying; a zero total reads as 100. E.g.
// 1400 of 2800 gives 140000 / 2800 = 50.
unsigned percentOf(uint32_t rows, uint32_t total) {
    return total == 0 ? 100u : static_cast<unsigned>(uint64_t{std::min(rows, total)} * 100 / total);
}

std::string bar(uint32_t done, uint32_t total, int cells, const std::string& tail) {
    // A zero total fills every cell; with 40 cells, 1400 of 2800 gives 20 '#' and 20 '-'.
    const int filled = total == 0 ? cells : static_cast<int>(uint64_t{done} * static_cast<unsigned>(cells) / total);
    std::string text = "[";
    text.append(static_cast<size_t>(filled), '#');
    text.append(static_cast<size_t>(cells - filled), '-');
    return text + tail;
}

}  // namespace

std::string renderProgress(uint32_t rows, uint32_t total, int columns) {
    const uint32_t done = std::min(rows, total);
    const unsigned percent = percentOf(rows, total);
    // The last column stays free: writing into it wraps on some terminals.
    const int room = columns - 1;
    char percentText[16];
    std::snprintf(percentText, sizeof percentText, "%3u%%", percent);
    char longTail[64];
    std::snprintf(longTail, sizeof longTail, "] %s  %u/%u rows", percentText, done, total);
    const std::string shortTail = std::string("] ") + percentText;
    for (const std::string& tail : {std::string(longTail), shortTail}) {
        // The extra 1 is the '['. At 80 columns the long tail "]  50%  1400/2800 rows" is 22
        // characters, so cells = min(40, 79 - 1 - 22) = 40; at 30 columns it leaves 6, too few, so
        // the short tail is tried and gets 22 cells.
        const int cells = std::min(kMaxBarCells, room - 1 - static_cast<int>(tail.size()));
        if (cells >= kMinBarCells) return bar(done, total, cells, tail);
    }
    // Below 18 columns only the percentage is left, cut to the room; 1 or fewer columns give an
    // empty string.
    std::string text = percentText;
    return text.substr(0, static_cast<size_t>(std::max(room, 0)));
}

int terminalColumns(FILE* stream) {
    winsize size{};
    if (ioctl(fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    if (const char* columns = std::getenv("COLUMNS")) {
        const int value = std::atoi(columns);
        if (value > 0) return value;
    }
    return kDefaultColumns;
}

ProgressBar::ProgressBar(FILE* stream, bool enabled, uint32_t totalRows)
    : stream_(stream), enabled_(enabled), total_(totalRows), columns_(enabled ? terminalColumns(stream) : 0) {}

ProgressBar::~ProgressBar() { finish(); }

bool ProgressBar::shouldDraw(FILE* stream, bool quiet, bool forced) {
    return forced || (!quiet && isatty(fileno(stream)) == 1);
}

void ProgressBar::draw(const std::string& text) {
    // Spaces wipe what a longer earlier text left on the line.
    const size_t wipe = shownLength_ > text.size() ? shownLength_ - text.size() : 0;
    std::fprintf(stream_, "\r%s%s", text.c_str(), std::string(wipe, ' ').c_str());
    std::fflush(stream_);
    shownLength_ = text.size();
    drawn_ = true;
}

void ProgressBar::status(const std::string& text) {
    if (!enabled_) return;
    draw(text.substr(0, static_cast<size_t>(std::max(columns_ - 1, 0))));
}

void ProgressBar::update(uint32_t rows) {
    if (!enabled_) return;
    // Redraw on whole-percent steps only: a terminal is slow next to a scan.
    const int percent = static_cast<int>(percentOf(rows, total_));
    // shownPercent_ starts at -1, so the first update always draws, and the last row redraws even
    // at an unchanged percentage so the final count shows.
    if (percent == shownPercent_ && rows < total_) return;
    shownPercent_ = percent;
    draw(renderProgress(rows, total_, columns_));
}

void ProgressBar::finish() {
    if (!enabled_) return;
    // No newline when nothing was drawn, so an unused bar leaves no empty line; clearing enabled_
    // makes a second call, such as the destructor's, do nothing.
    if (drawn_) std::fputc('\n', stream_);
    enabled_ = false;
}

}  // namespace kr4v::tool
