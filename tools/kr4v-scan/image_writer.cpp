#include "image_writer.h"

#include "png_image_writer.h"
#include "pnm_image_writer.h"
#include "tiff_image_writer.h"

namespace kr4v::tool {

std::unique_ptr<ImageWriter> makeImageWriter(ImageFormat format, FILE* stream) {
    switch (format) {
        case ImageFormat::png: return std::make_unique<PngImageWriter>(stream);
        case ImageFormat::tiff: return std::make_unique<TiffImageWriter>(stream);
        case ImageFormat::pnm: return std::make_unique<PnmImageWriter>(stream);
    }
    return nullptr;
}

}  // namespace kr4v::tool
