// The built-in film in the transparency adapter's frame: a step wedge of
// eight bands across the frame, clear on the left to dense on the right,
// each 1/8 of the frame wide (Geometry::kFilmFramePixels).
#ifndef KR4V_EMULATOR_FILM_WEDGE_H
#define KR4V_EMULATOR_FILM_WEDGE_H

#include "emulator/painted_document.h"

namespace kr4v::virt {

namespace wedge {
constexpr float kTransmittance[8] = {0.90f, 0.63f, 0.45f, 0.32f, 0.22f, 0.16f, 0.11f, 0.08f};
}

class FilmWedge final : public PaintedDocument {
public:
    FilmWedge();
};

}  // namespace kr4v::virt

#endif
