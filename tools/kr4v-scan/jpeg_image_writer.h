#pragma once
// JPEG files: 8-bit grey or colour, quality chosen by the user.

#include "image_writer.h"
#include "jpeg_encoder.h"

namespace kr4v::tool {

class JpegImageWriter final : public ImageWriter {
public:
    JpegImageWriter(FILE* stream, int quality) : stream_(stream), quality_(quality) {}

    bool begin(const ImageSpec& imageSpec) override;
    bool writeRow(const uint8_t* row) override;
    bool finish() override;

private:
    FILE* stream_;
    int quality_;
    JpegEncoder encoder_;
};

}  // namespace kr4v::tool
