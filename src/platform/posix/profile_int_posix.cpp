// Without a system profile reader, the driver's own reader serves.
#include "platform/profile_reader.h"

namespace kr4v::platform {

int32_t readProfileInt(const std::string& path, std::string_view section, std::string_view key,
                       int32_t defaultValue) {
    return readProfileFileInt(path, section, key, defaultValue);
}

}  // namespace kr4v::platform
