/*
 * Paints the built-in test chart, in millimetres, onto a PaintedDocument. The base is constructed
 * with the paper colour, then the corner marks, grey steps, colour patches, line groups and
 * crosses are painted in that order. Each mark is a flat-coloured rectangle given as left, top,
 * width and height.
 */
#include "emulator/test_chart.h"

namespace kr4v::virt {

namespace {

using namespace chart;

void paintCornerMarks(PaintedDocument& doc) {
    for (const MmPoint& mark : kCornerMarks) {
        // Each square is centred on its point; the mark at (8, 8) covers 6..10 mm on both axes.
        doc.paint({mark.x - kCornerMarkMm / 2, mark.y - kCornerMarkMm / 2, kCornerMarkMm, kCornerMarkMm}, kInk);
    }
}

void paintGreySteps(PaintedDocument& doc) {
    int i = 0;
    for (float grey : kGreySteps) {
        // i++ moves each step one width to the right, so step 3 starts at x = 20 + 48 = 68 mm.
        doc.paint({kGreyLeftMm + kGreyWidthMm * i++, kGreyTopMm, kGreyWidthMm, kGreyHeightMm}, {grey, grey, grey});
    }
}

void paintColourPatches(PaintedDocument& doc) {
    int i = 0;
    for (const Rgb& patch : kPatches) {
        doc.paint({kPatchLeftMm + kPatchPitchMm * i++, kPatchTopMm, kPatchWidthMm, kPatchHeightMm}, patch);
    }
}

void paintFineLines(PaintedDocument& doc) {
    int group = 0;
    for (double width : kLineWidthsMm) {
        const double left = kLineGroupLeftMm + kLineGroupPitchMm * group;
        const double top = kHorizontalLinesTopMm + kHorizontalGroupPitchMm * group;
        for (int line = 0; line < kLinesPerGroup; ++line) {
            // Line n of a group starts 2 × w × n after the group's start. For w = 0.5 (group 2),
            // vertical lines start at x = 110, 111 ... 114 and horizontal lines at y = 154 ...
            // 158.
            doc.paint({left + 2 * width * line, kVerticalLinesTopMm, width, kVerticalLinesHeightMm}, kInk);
            doc.paint({kHorizontalLinesLeftMm, top + 2 * width * line, kHorizontalLinesLengthMm, width}, kInk);
        }
        ++group;
    }
}

void paintGridCrosses(PaintedDocument& doc) {
    for (int row = 0; row < kGridRows; ++row) {
        for (int column = 0; column < kGridColumns; ++column) {
            const double x = kGridLeftMm + kGridPitchMm * column;
            const double y = kGridTopMm + kGridPitchMm * row;
            // Each cross is two centred bars, 6 × 0.5 mm and 0.5 × 6 mm. The first cross, at (28,
            // 190), spans x = 25..31 and y = 187..193.
            doc.paint({x - kCrossArmMm, y - kCrossThicknessMm / 2, 2 * kCrossArmMm, kCrossThicknessMm}, kInk);
            doc.paint({x - kCrossThicknessMm / 2, y - kCrossArmMm, kCrossThicknessMm, 2 * kCrossArmMm}, kInk);
        }
    }
}

}  // namespace

TestChart::TestChart() : PaintedDocument(kWidthMm, kHeightMm, kPaper) {
    paintCornerMarks(*this);
    paintGreySteps(*this);
    paintColourPatches(*this);
    paintFineLines(*this);
    paintGridCrosses(*this);
}

}  // namespace kr4v::virt
