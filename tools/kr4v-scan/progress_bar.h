#pragma once
// A one-line progress bar on standard error while rows arrive, no wider
// than the terminal (a wrapped line would scroll the window). It draws on
// a terminal, or anywhere when asked to (-p): piped or redirected stderr
// stays clean otherwise.

#include <cstdint>
#include <cstdio>
#include <string>

namespace kr4v::tool {

// The bar's text for `rows` of `total` rows in at most `columns` - 1
// characters, e.g. "[#####-----]  50%  1400/2800 rows"; narrower windows
// drop the row count, then the bar.
std::string renderProgress(uint32_t rows, uint32_t total, int columns);

// Columns of the terminal behind `stream`; $COLUMNS or 80 when it is none.
int terminalColumns(FILE* stream);

// Thread-bound.
class ProgressBar {
public:
    // Draws onto `stream` only when `enabled`; see shouldDraw.
    ProgressBar(FILE* stream, bool enabled, uint32_t totalRows);
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // True when a bar belongs on `stream`: asked for, or not quiet and a
    // terminal.
    static bool shouldDraw(FILE* stream, bool quiet, bool forced = false);

    // Shows a short state ("calibrating") on the bar's line.
    void status(const std::string& text);
    // Redraws when the text would change.
    void update(uint32_t rows);
    // Ends the line; later updates draw nothing.
    void finish();

private:
    void draw(const std::string& text);

    FILE* stream_;
    bool enabled_;
    uint32_t total_;
    int columns_;
    int shownPercent_ = -1;
    bool drawn_ = false;
    size_t shownLength_ = 0;
};

}  // namespace kr4v::tool
