// PNG documents in a build without libpng: every file is refused, so an
// attach that names one fails with the reason.
#include "emulator/png_document.h"

namespace kr4v::virt {

PngDocument::PngDocument(const std::string& path, double dpi) : dpi_(dpi) {
    error_ = "cannot read PNG document " + path + ": this build has no PNG support";
}

float PngDocument::sample(size_t /*index*/) const { return 0.0f; }

void PngDocument::row(int /*colour*/, double /*y*/, float* out, int width, float background) const {
    for (int i = 0; i < width; ++i) out[i] = background;
}

}  // namespace kr4v::virt
