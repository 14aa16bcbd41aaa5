// The settings reader on any file content: every key of the calibration
// section and the gamma key are read from a file holding the input.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "calibration/profile_reader.h"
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
    {
        std::ofstream file(scratchFile(), std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    for (const char* key : kKeys) {
        (void)kr4v::readSetting(scratchFile(), key, 6000);
        (void)kr4v::readSetting32(scratchFile(), key, 0x12345678u);
    }
    (void)kr4v::readProfileInt(scratchFile(), "Default Setting", "GammaDefault", 22);
    // A section name taken from the input itself.
    if (size > 0) {
        const std::string section(reinterpret_cast<const char*>(data), std::min<size_t>(size, 16));
        (void)kr4v::readProfileInt(scratchFile(), section, section, 1);
    }
    return 0;
}
