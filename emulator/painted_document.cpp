/*
 * paint turns each rectangle into 600-dpi units and files its index in every 64-line band it
 * touches. row fills a line with the sheet value up to the sheet's width and the background beyond
 * it. It then overwrites the spans of the patches in the band holding the row's centre, in
 * painting order, so later patches win. Patches are tested only at pixel centres, both across and
 * down.
 */
#include "emulator/painted_document.h"

#include <algorithm>
#include <cmath>

namespace kr4v::virt {

namespace {

// First pixel whose centre lies at or right of edge x.
int firstPixelFrom(double x, int limit) {
    // An edge at 10.5 gives ceil(10.0) = 10, so pixel 10 (centre 10.5) is covered. An edge at 10.6
    // gives 11.
    return std::clamp(static_cast<int>(std::ceil(x - 0.5)), 0, limit);
}

}  // namespace

PaintedDocument::PaintedDocument(double widthMm, double heightMm, Rgb sheet)
    : width_(mmTo600(widthMm)),
      height_(mmTo600(heightMm)),
      sheet_(sheet),
      bands_(static_cast<size_t>(height_ / kBandLines) + 1) {}

void PaintedDocument::paint(const MmRect& rect, Rgb value) {
    const Patch patch{mmTo600(rect.left), mmTo600(rect.top), mmTo600(rect.left + rect.width),
                      mmTo600(rect.top + rect.height), value};
    const auto index = static_cast<uint32_t>(patches_.size());
    patches_.push_back(patch);
    const auto band = [&](double y) {
        // Clamping files patches above the sheet in the first band and those below it in the last
        // band.
        return std::clamp<double>(std::floor(y / kBandLines), 0, static_cast<double>(bands_.size() - 1));
    };
    for (auto b = static_cast<size_t>(band(patch.y0)); b <= static_cast<size_t>(band(patch.y1)); ++b) {
        bands_[b].push_back(index);
    }
}

void PaintedDocument::row(int colour, double y, float* out, int width, float background) const {
    const double centre = y + 0.5;
    if (centre < 0 || centre >= height_) {
        std::fill(out, out + width, background);
        return;
    }
    const int sheetEnd = firstPixelFrom(width_, width);
    std::fill(out, out + sheetEnd, sheet_[colour]);
    std::fill(out + sheetEnd, out + width, background);
    for (uint32_t index : bands_[static_cast<size_t>(centre / kBandLines)]) {
        const Patch& patch = patches_[index];
        if (centre < patch.y0 || centre >= patch.y1) {
            continue;
        }
        std::fill(out + firstPixelFrom(patch.x0, width), out + firstPixelFrom(patch.x1, width),
                  patch.value[colour]);
    }
}

}  // namespace kr4v::virt
