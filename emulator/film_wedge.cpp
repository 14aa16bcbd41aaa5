/*
 * Paints the built-in film: a frame-sized painted document given 1.0 per colour, overlaid with
 * eight full-height bands of the wedge transmittances from left to right.
 */
#include "emulator/film_wedge.h"

#include "emulator/scene.h"

namespace kr4v::virt {

namespace {
constexpr double kFrameWidthMm = Geometry::kFilmFramePixels * 25.4 / 600.0;
constexpr double kFrameHeightMm = Geometry::kFilmFrameLines * 25.4 / 600.0;
}  // namespace

FilmWedge::FilmWedge() : PaintedDocument(kFrameWidthMm, kFrameHeightMm, {1.0f, 1.0f, 1.0f}) {
    const double band = kFrameWidthMm / 8;
    int i = 0;
    for (float t : wedge::kTransmittance) {
        paint({band * i++, 0, band, kFrameHeightMm}, {t, t, t});
    }
}

}  // namespace kr4v::virt
