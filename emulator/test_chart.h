// The built-in test chart: an A4-long sheet the size of the glass, placed at
// the glass origin. All positions are mm from the sheet's top-left corner
// (x to the right, y down the page); emulator/README.md draws the same map.
#ifndef KR4V_EMULATOR_TEST_CHART_H
#define KR4V_EMULATOR_TEST_CHART_H

#include "emulator/painted_document.h"

namespace kr4v::virt {

namespace chart {

constexpr double kWidthMm = 216;
constexpr double kHeightMm = 297;
constexpr Rgb kPaper = {0.85f, 0.85f, 0.85f};
constexpr Rgb kInk = {0.03f, 0.03f, 0.03f};

struct MmPoint {
    double x;
    double y;
};

// Corner marks: solid ink squares of 4 mm centred on these points.
constexpr double kCornerMarkMm = 4;
constexpr MmPoint kCornerMarks[4] = {{8, 8}, {208, 8}, {8, 289}, {208, 289}};

// Grey steps: 11 patches 16 mm wide and 20 mm high in a row, step i from
// x = 20 + 16 i, y = 20 .. 40.
constexpr double kGreyLeftMm = 20;
constexpr double kGreyTopMm = 20;
constexpr double kGreyWidthMm = 16;
constexpr double kGreyHeightMm = 20;
constexpr float kGreySteps[11] = {0.90f, 0.80f, 0.70f, 0.60f, 0.50f, 0.40f, 0.30f, 0.20f, 0.10f, 0.05f, 0.02f};

// Colour patches: 6 patches 24 x 20 mm, patch i from x = 20 + 30 i, y = 50 .. 70:
// red, green, blue, cyan, magenta, yellow.
constexpr double kPatchLeftMm = 20;
constexpr double kPatchPitchMm = 30;
constexpr double kPatchTopMm = 50;
constexpr double kPatchWidthMm = 24;
constexpr double kPatchHeightMm = 20;
constexpr Rgb kPatches[6] = {{0.75f, 0.08f, 0.08f}, {0.08f, 0.65f, 0.10f}, {0.08f, 0.10f, 0.70f},
                             {0.08f, 0.65f, 0.75f}, {0.75f, 0.08f, 0.70f}, {0.80f, 0.78f, 0.08f}};

// Fine lines: four groups of 5 ink lines of width w with gaps w (pitch 2 w),
// w = 0.1, 0.2, 0.5, 1.0 mm; group g starts at 20 + 45 g mm.
// Vertical lines: group g from x = 20 + 45 g, y = 80 .. 120.
// Horizontal lines: x = 20 .. 60, group g from y = 130 + 12 g.
constexpr double kLineWidthsMm[4] = {0.1, 0.2, 0.5, 1.0};
constexpr int kLinesPerGroup = 5;
constexpr double kLineGroupLeftMm = 20;
constexpr double kLineGroupPitchMm = 45;
constexpr double kVerticalLinesTopMm = 80;
constexpr double kVerticalLinesHeightMm = 40;
constexpr double kHorizontalLinesLeftMm = 20;
constexpr double kHorizontalLinesLengthMm = 40;
constexpr double kHorizontalLinesTopMm = 130;
constexpr double kHorizontalGroupPitchMm = 12;

// Grid registration crosses: arms 6 mm long (3 mm each side of the centre),
// 0.5 mm thick, centred at x = 28 + 40 i (i = 0..4), y = 190 + 40 j (j = 0..2).
constexpr double kCrossArmMm = 3;
constexpr double kCrossThicknessMm = 0.5;
constexpr double kGridLeftMm = 28;
constexpr double kGridTopMm = 190;
constexpr double kGridPitchMm = 40;
constexpr int kGridColumns = 5;
constexpr int kGridRows = 3;

}  // namespace chart

class TestChart final : public PaintedDocument {
public:
    TestChart();
};

}  // namespace kr4v::virt

#endif
