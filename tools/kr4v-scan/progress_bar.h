#pragma once
// A one-line progress bar on standard error while rows arrive. It draws
// only on a terminal: piped or redirected stderr stays clean.

#include <cstdint>
#include <cstdio>
#include <string>

namespace kr4v::tool {

// The bar's text for `rows` of `total` rows, `width` cells wide, e.g.
// "[#####-----]  50%  1400/2800 rows".
std::string renderProgress(uint32_t rows, uint32_t total, int width);

// Thread-bound.
class ProgressBar {
public:
    // Draws onto `stream` only when `enabled`; see shouldDraw.
    ProgressBar(FILE* stream, bool enabled, uint32_t totalRows);
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // True when a bar belongs on `stream`: not quiet and a terminal.
    static bool shouldDraw(FILE* stream, bool quiet);

    // Redraws when the text would change.
    void update(uint32_t rows);
    // Ends the line; later updates draw nothing.
    void finish();

private:
    FILE* stream_;
    bool enabled_;
    uint32_t total_;
    int shownPercent_ = -1;
};

}  // namespace kr4v::tool
