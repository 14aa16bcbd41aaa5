#pragma once
// PNM (binary PBM, PGM, PPM) written directly: a text header, then rows.

#include <vector>

#include "image_writer.h"

namespace kr4v::tool {

class PnmImageWriter final : public ImageWriter {
public:
    explicit PnmImageWriter(FILE* stream) : stream_(stream) {}

    bool begin(const ImageSpec& imageSpec) override;
    bool writeRow(const uint8_t* row) override;
    bool finish() override;

private:
    FILE* stream_;
    ImageSpec spec_;
    std::vector<uint8_t> scratch_;
};

}  // namespace kr4v::tool
