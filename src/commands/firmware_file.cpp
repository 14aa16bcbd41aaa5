#include "commands/firmware_file.h"

#include <cstring>
#include <optional>
#include <string>

#include "platform/regular_file.h"
#include "platform/system_paths.h"

namespace kr4v {
namespace {
constexpr const char* kDriversFolder = "\\system32\\drivers\\";
constexpr const char* kFirmwareFileName = "du4raz.aro";
}  // namespace

std::string firmwareImagePath() {
    return platform::hostPath(platform::systemFolder() + kDriversFolder + kFirmwareFileName);
}

int ReadFileFromAnyWhere(const char* path, uint8_t* buffer, uint32_t* byteCount) {
    if (!path || !buffer || !byteCount) return 0;
    // Anything but a regular file is no image: a FIFO or device would block
    // the open sequence or never end.
    const std::optional<std::string> image = platform::readRegularFile(path, kFirmwareBufferBytes);
    if (!image) return 0;
    std::memcpy(buffer, image->data(), image->size());
    const auto count = static_cast<uint32_t>(image->size());
    *byteCount = count;
    return count > 0 ? 1 : 0;
}

}  // namespace kr4v
