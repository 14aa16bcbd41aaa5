// The built-in page: a printed letter-like sheet the size of the glass, as a
// benchmark document. Mostly paper (white-ish values), lines of text made of
// thin ink strokes, a heading, a grey ramp and a block of colour, so a scan
// of it has the values of a real page rather than a uniform or random one.
// Fixed content: a hash of the letter's place picks the word lengths.
#ifndef KR4V_EMULATOR_PAGE_DOCUMENT_H
#define KR4V_EMULATOR_PAGE_DOCUMENT_H

#include "emulator/painted_document.h"

namespace kr4v::virt {

namespace page {
constexpr double kWidthMm = 216;
constexpr double kHeightMm = 297;
constexpr Rgb kPaper = {0.86f, 0.85f, 0.82f};
constexpr Rgb kInk = {0.05f, 0.05f, 0.06f};
constexpr double kMarginMm = 25;
constexpr double kFirstTextLineMm = 50;   // top of the first body line
constexpr double kLinePitchMm = 5;
constexpr double kLastTextLineMm = 270;
constexpr double kLetterHeightMm = 2.2;   // x-height of the strokes
constexpr double kStrokeMm = 0.3;
}  // namespace page

class PageDocument final : public PaintedDocument {
public:
    PageDocument();
};

}  // namespace kr4v::virt

#endif
