#pragma once
// How the driver's rows become the rows of the file: cut to the width asked
// for (no pad pixels), grey made from colour when asked, and the 600-dpi
// axis of a 1200-dpi scan resampled to square pixels.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "grey_from_colour.h"
#include "image_spec.h"

namespace kr4v::tool {

struct RowShape {
    // The driver's rows: width is the pixels asked for, which may be fewer
    // than a row's bytes hold.
    ImageSpec driver;
    size_t driverRowBytes = 0;
    std::optional<image::GreySource> greyFrom;  // colour rows become grey
    bool squarePixels = false;                  // double the width
};

// The image the file holds for rows of `shape`.
ImageSpec fileSpecOf(const RowShape& shape);

// Thread-bound: one row at a time, into buffers of its own.
class RowShaper {
public:
    explicit RowShaper(const RowShape& shape);
    // The file's row for one driver row; valid until the next call.
    const uint8_t* shape(const uint8_t* row);

private:
    RowShape shape_;
    ImageSpec file_;
    std::vector<uint8_t> trimmed_;
    std::vector<uint8_t> grey_;
    std::vector<uint8_t> doubled_;
};

}  // namespace kr4v::tool
