#pragma once
// File names of a batch, as scanimage users write them: a pattern in which
// %d (or %03d and the like) stands for the page number and %% for a percent
// sign.

#include <string>

#include "image_format.h"

namespace kr4v::tool {

// "out%d." plus the format's usual extension.
std::string defaultBatchPattern(ImageFormat format);

// True when the pattern holds a page number.
bool patternNumbersPages(const std::string& pattern);

// The pattern with the page number filled in.
std::string batchFileName(const std::string& pattern, int page);

}  // namespace kr4v::tool
