#include "commands/firmware_file.h"

#include <fstream>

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
    std::ifstream file(path, std::ios::binary);
    if (!file) return 0;
    file.read(reinterpret_cast<char*>(buffer), kFirmwareBufferBytes);
    // A short read at the end of the file is the whole image; only a read
    // that failed for another reason is an error.
    if (file.bad()) return 0;
    const auto count = static_cast<uint32_t>(file.gcount());
    *byteCount = count;
    return count > 0 ? 1 : 0;
}

}  // namespace kr4v
