#pragma once
// TIFF through libtiff, one scanline at a time, with the scan resolution in
// XResolution and YResolution.

#include <tiffio.h>

#include <vector>

#include "image_writer.h"

namespace kr4v::tool {

class TiffImageWriter final : public ImageWriter {
public:
    explicit TiffImageWriter(FILE* stream) : stream_(stream) {}
    ~TiffImageWriter() override;

    bool begin(const ImageSpec& imageSpec) override;
    bool writeRow(const uint8_t* row) override;
    bool finish() override;

private:
    void setTags();

    FILE* stream_;
    TIFF* tiff_ = nullptr;
    ImageSpec spec_;
    uint32_t rowsWritten_ = 0;
    std::vector<uint8_t> scratch_;
};

}  // namespace kr4v::tool
