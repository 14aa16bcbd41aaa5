// A document drawn as rectangles of flat colour on a plain sheet: the base
// of the built-in test chart and film wedge. Rectangles are given in mm and
// later ones paint over earlier ones.
#ifndef KR4V_EMULATOR_PAINTED_DOCUMENT_H
#define KR4V_EMULATOR_PAINTED_DOCUMENT_H

#include <array>
#include <cstdint>
#include <vector>

#include "emulator/document.h"

namespace kr4v::virt {

using Rgb = std::array<float, 3>;

struct MmRect {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
};

// mm to 600-dpi units.
constexpr double mmTo600(double mm) { return mm * 600.0 / 25.4; }

class PaintedDocument : public Document {
public:
    PaintedDocument(double widthMm, double heightMm, Rgb sheet);
    void paint(const MmRect& rect, Rgb value);
    void row(int colour, double y, float* out, int width, float background) const override;

private:
    struct Patch {
        double x0, y0, x1, y1;  // 600-dpi units
        Rgb value;
    };
    // Patches are filed by bands of kBandLines lines so that a row looks
    // only at those that may cross it; each band keeps painting order.
    static constexpr double kBandLines = 64;
    double width_;
    double height_;
    Rgb sheet_;
    std::vector<Patch> patches_;
    std::vector<std::vector<uint32_t>> bands_;
};

}  // namespace kr4v::virt

#endif
