#include "emulator/painted_document.h"

#include <algorithm>
#include <cmath>

namespace kr4v::virt {

namespace {

// First pixel whose centre lies at or right of edge x.
int firstPixelFrom(double x, int limit) {
    return std::clamp(static_cast<int>(std::ceil(x - 0.5)), 0, limit);
}

}  // namespace

PaintedDocument::PaintedDocument(double widthMm, double heightMm, Rgb sheet)
    : width_(mmTo600(widthMm)), height_(mmTo600(heightMm)), sheet_(sheet) {}

void PaintedDocument::paint(const MmRect& rect, Rgb value) {
    patches_.push_back({mmTo600(rect.left), mmTo600(rect.top), mmTo600(rect.left + rect.width),
                        mmTo600(rect.top + rect.height), value});
}

void PaintedDocument::row(int colour, double y, float* out, int width, float background) const {
    const double centre = y + 0.5;
    std::fill(out, out + width, background);
    if (centre < 0 || centre >= height_) {
        return;
    }
    std::fill(out, out + firstPixelFrom(width_, width), sheet_[colour]);
    for (const Patch& patch : patches_) {
        if (centre < patch.y0 || centre >= patch.y1) {
            continue;
        }
        std::fill(out + firstPixelFrom(patch.x0, width), out + firstPixelFrom(patch.x1, width),
                  patch.value[colour]);
    }
}

}  // namespace kr4v::virt
