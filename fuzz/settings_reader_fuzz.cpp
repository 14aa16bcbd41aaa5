// The settings reader on any file content: every key of the calibration
// section and the gamma key are looked up in the input, with a section and
// key also taken from the input. The file path (regular-file check, byte-
// order mark) runs on the same content for some of the inputs.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/profile_reader.h"
#include "calibration/settings_file.h"

namespace {

const std::string& scratchFile() {
    static const std::string path = "/tmp/kr4v-fuzz-settings-" + std::to_string(::getpid()) + ".ini";
    return path;
}

constexpr const char* kKeys[] = {"LEDSTOP", "FACTOR", "LEFTADD", "TOPADD", "KSTARTY", "TALEFTADD",
                                 "TATOPADD", "TAKSTARTY", "ADJEXPOSURE", "RAWDATA", "BLACKSHADING", ""};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const char* key : kKeys) (void)kr4v::platform::profileIntOf(text, kr4v::kSettingsSection, key, 6000);
    (void)kr4v::platform::profileIntOf(text, "Default Setting", "GammaDefault", 22);
    const std::string_view name = text.substr(0, std::min<size_t>(size, 16));
    (void)kr4v::platform::profileIntOf(text, name, name, 1);

    // The file path costs a write and a read: one input length in 16.
    if (size % 16 == 0) {
        {
            std::ofstream file(scratchFile(), std::ios::binary | std::ios::trunc);
            file.write(text.data(), static_cast<std::streamsize>(size));
        }
        (void)kr4v::readSetting(scratchFile(), "LEDSTOP", 6000);
        (void)kr4v::readSetting32(scratchFile(), "ADJEXPOSURE", 0x12345678u);
    }
    return 0;
}
