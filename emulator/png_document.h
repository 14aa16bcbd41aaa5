// A PNG file as the document on the glass (or the film in the adapter's
// frame): each sample value over its maximum is the reflectance (or
// transmittance) of that point, placed at the origin at the given dpi. Grey
// images count for all three colours; transparent parts are laid on white.
#ifndef KR4V_EMULATOR_PNG_DOCUMENT_H
#define KR4V_EMULATOR_PNG_DOCUMENT_H

#include <cstdint>
#include <string>
#include <vector>

#include "emulator/document.h"

namespace kr4v::virt {

class PngDocument final : public Document {
public:
    PngDocument(const std::string& path, double dpi);
    bool loaded() const { return !samples_.empty(); }
    const std::string& error() const { return error_; }
    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }

    void row(int colour, double y, float* out, int width, float background) const override;

private:
    double dpi_;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    std::vector<uint16_t> samples_;  // RGB, 0..65535, row after row
    std::string error_;
};

}  // namespace kr4v::virt

#endif
