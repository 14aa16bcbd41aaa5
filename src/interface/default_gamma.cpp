/*
 * Builds the default gamma table that SetParameters installs when the caller passes none. The
 * exponent comes from a profile setting holding ten times the gamma, used as 10/value. One curve
 * is computed and copied into the red, green and blue sections. buildDefaultGamma picks the size
 * and output range by scan mode and hands the storage to the parameter fields.
 */
#include "interface/default_gamma.h"

#include <cmath>
#include <new>

#include "kr4vspi/kr4vspi.h"
#include "platform/profile_reader.h"
#include "calibration/settings_file.h"

namespace kr4v {

int32_t readGammaDefault() {
    const int32_t value = platform::readProfileInt(locateGammaSettingsFile(), "Default Setting", "GammaDefault", kGammaDefault);
    // A value of 0 or below has no meaningful exponent.
    return value > 0 ? value : kGammaDefault;
}

std::unique_ptr<uint16_t[]> buildGammaTable(uint32_t entries, uint32_t outMax, int32_t gammaDefault) {
    std::unique_ptr<uint16_t[]> table(new (std::nothrow) uint16_t[3 * size_t{entries}]);
    if (!table) return nullptr;
    // Example: the default 14 gives an exponent of 10/14, about 0.714, which lifts the midtones.
    const double exponent = 10.0 / gammaDefault;
    const double last = entries - 1;
    for (uint32_t i = 0; i < entries; ++i) {
        const double v = std::pow(i / last, exponent) * outMax;
        // The value is truncated, so only the last index reaches outMax; with 4096 entries, index
        // 2048 gives about 155.4, stored as 155.
        const auto entry = static_cast<uint16_t>(static_cast<uint32_t>(v));
        table[i] = entry;
        table[entries + i] = entry;
        table[2 * entries + i] = entry;
    }
    return table;
}

int32_t buildDefaultGamma(ScanParameterFields& s, uint16_t scanMode) {
    uint32_t entries = 0;
    uint32_t outMax = 0;
    switch (scanMode) {
        case scanModeGray8:
        case scanModeColor24:
            entries = kGammaEntries8;
            outMax = 255;
            break;
        case scanModeGray16:
        case scanModeColor48:
            entries = kGammaEntries16;
            outMax = 65535;
            break;
        default: return 1;  // line art: no table
    }
    auto table = buildGammaTable(entries, outMax, readGammaDefault());
    if (!table) return 0;
    s.gammaStorage = std::move(table);
    s.gammaTable = s.gammaStorage.get();
    s.gammaOwned = 1;
    return 1;
}

}  // namespace kr4v
