#include "emulator/page_document.h"

#include "emulator/seeded_noise.h"

namespace kr4v::virt {

namespace {

using namespace page;

// One letter: two stems and a bar across the top, some with an ascender.
void paintLetter(PaintedDocument& doc, double x, double baseline, double width, bool tall) {
    const double height = tall ? kLetterHeightMm * 1.5 : kLetterHeightMm;
    const double top = baseline - height;
    doc.paint({x, top, kStrokeMm, height}, kInk);
    doc.paint({x + width - kStrokeMm, baseline - kLetterHeightMm, kStrokeMm, kLetterHeightMm}, kInk);
    doc.paint({x, baseline - kLetterHeightMm, width, kStrokeMm}, kInk);
}

// A line of words between the margins (or up to `right`), from a fixed hash.
void paintTextLine(PaintedDocument& doc, double left, double right, double baseline, uint64_t line) {
    double x = left;
    uint64_t n = 0;
    while (true) {
        const uint64_t h = mixBits(line * 1000 + n++);
        const int letters = 2 + static_cast<int>(h % 8);
        const double wordWidth = letters * 2.2;
        if (x + wordWidth > right) break;
        for (int i = 0; i < letters; ++i) {
            const uint64_t g = mixBits(h + i);
            paintLetter(doc, x, baseline, 1.4 + static_cast<double>(g % 5) * 0.15, g % 7 == 0);
            x += 2.2;
        }
        x += 2.0;
    }
}

}  // namespace

PageDocument::PageDocument() : PaintedDocument(kWidthMm, kHeightMm, kPaper) {
    const double textRight = kWidthMm - kMarginMm;
    // Heading: a bold bar of large letters and a rule under it.
    for (int i = 0; i < 14; ++i) paint({kMarginMm + i * 6.0, 22, 4.5, 7}, kInk);
    paint({kMarginMm, 34, textRight - kMarginMm, 0.5}, kInk);
    // A photograph-like block on the right: a grey ramp over a colour band.
    const double blockLeft = 130;
    const double blockTop = 80;
    for (int i = 0; i < 60; ++i) {
        const float grey = 0.05f + 0.8f * static_cast<float>(i) / 59.0f;
        paint({blockLeft + i, blockTop, 1.0, 40}, {grey, grey, grey});
    }
    constexpr Rgb kBand[4] = {{0.70f, 0.25f, 0.15f}, {0.30f, 0.55f, 0.25f}, {0.20f, 0.35f, 0.65f}, {0.80f, 0.70f, 0.20f}};
    for (int i = 0; i < 4; ++i) paint({blockLeft + 15.0 * i, blockTop + 40, 15, 20}, kBand[i]);
    // Body text, narrower beside the block.
    uint64_t line = 0;
    for (double top = kFirstTextLineMm; top <= kLastTextLineMm; top += kLinePitchMm) {
        const double baseline = top + kLetterHeightMm * 1.5;
        const bool besideBlock = baseline > blockTop - 2 && top < blockTop + 62;
        paintTextLine(*this, kMarginMm, besideBlock ? blockLeft - 5 : textRight, baseline, line++);
    }
}

}  // namespace kr4v::virt
