#pragma once
// Reads a file the driver keeps beside itself (settings, firmware image):
// only a regular file is read. A FIFO, a device, a directory or anything else
// that is not a plain file counts as missing, so no read can block on it or
// run without end.

#include <cstddef>
#include <optional>
#include <string>

namespace kr4v::platform {

// The first `maxBytes` bytes of the regular file at `path` (host syntax), or
// nothing when there is no regular file there or it cannot be read.
std::optional<std::string> readRegularFile(const std::string& path, std::size_t maxBytes);

}  // namespace kr4v::platform
