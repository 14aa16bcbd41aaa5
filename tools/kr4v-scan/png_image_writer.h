#pragma once
// PNG through libpng, one row at a time, with the scan resolution in pHYs.

#include <png.h>

#include <vector>

#include "image_writer.h"

namespace kr4v::tool {

class PngImageWriter final : public ImageWriter {
public:
    explicit PngImageWriter(FILE* stream);
    ~PngImageWriter() override;

    bool begin(const ImageSpec& imageSpec) override;
    bool writeRow(const uint8_t* row) override;
    bool finish() override;

private:
    // libpng reports errors by longjmp; every call into it goes through one
    // of these small routines that hold nothing needing a destructor.
    bool writeHeader();
    bool writePreparedRow(const uint8_t* row);
    bool writeEnd();
    const uint8_t* prepareRow(const uint8_t* row);

    static void onError(png_structp png, png_const_charp message);
    static void onWarning(png_structp png, png_const_charp message);

    FILE* stream_;
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    ImageSpec spec_;
    std::vector<uint8_t> scratch_;
    char message_[200] = {};
};

}  // namespace kr4v::tool
