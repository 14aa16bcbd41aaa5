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
    bool loaded() const { return channels_ != 0; }
    const std::string& error() const { return error_; }
    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }

    void row(int colour, double y, float* out, int width, float background) const override;

private:
    float sample(size_t index) const;

    double dpi_;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    int channels_ = 0;                // 1 grey, 3 RGB
    std::vector<uint8_t> narrow_;     // 8-bit files, row after row
    std::vector<uint16_t> wide_;      // 16-bit files, row after row
    std::string error_;
};

}  // namespace kr4v::virt

#endif
