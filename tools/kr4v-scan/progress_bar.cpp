#include "progress_bar.h"

#include <unistd.h>

#include <algorithm>

namespace kr4v::tool {

namespace {

constexpr int kBarCells = 40;

unsigned percentOf(uint32_t rows, uint32_t total) {
    return total == 0 ? 100u : static_cast<unsigned>(uint64_t{std::min(rows, total)} * 100 / total);
}

}  // namespace

std::string renderProgress(uint32_t rows, uint32_t total, int width) {
    const uint32_t done = std::min(rows, total);
    const int filled = total == 0 ? width : static_cast<int>(uint64_t{done} * width / total);
    const unsigned percent = percentOf(rows, total);
    std::string text = "[";
    text.append(static_cast<size_t>(filled), '#');
    text.append(static_cast<size_t>(width - filled), '-');
    char tail[64];
    std::snprintf(tail, sizeof tail, "] %3u%%  %u/%u rows", percent, done, total);
    return text + tail;
}

ProgressBar::ProgressBar(FILE* stream, bool enabled, uint32_t totalRows)
    : stream_(stream), enabled_(enabled), total_(totalRows) {}

ProgressBar::~ProgressBar() { finish(); }

bool ProgressBar::shouldDraw(FILE* stream, bool quiet) { return !quiet && isatty(fileno(stream)) == 1; }

void ProgressBar::update(uint32_t rows) {
    if (!enabled_) return;
    // Redraw on whole-percent steps only: a terminal is slow next to a scan.
    const int percent = static_cast<int>(percentOf(rows, total_));
    if (percent == shownPercent_ && rows < total_) return;
    shownPercent_ = percent;
    std::fprintf(stream_, "\r%s", renderProgress(rows, total_, kBarCells).c_str());
    std::fflush(stream_);
}

void ProgressBar::finish() {
    if (!enabled_) return;
    if (shownPercent_ >= 0) std::fputc('\n', stream_);
    enabled_ = false;
}

}  // namespace kr4v::tool
