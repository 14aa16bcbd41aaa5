#pragma once
// The options of one open scanner: their descriptors, values and the rules
// that tie them together (which are active in which mode, the area's range
// for each source), behind sane_get_option_descriptor and
// sane_control_option.
//
// Thread-bound, like the handle that owns it.

#include <array>

#include "sane/sane_api.h"
#include "sane/scan_settings.h"

namespace kr4v::sane {

enum OptionIndex : int {
    kOptionCount = 0,
    kGroupScanMode,
    kOptMode,
    kOptDepth,
    kOptResolution,
    kOptSource,
    kOptPreview,
    kGroupGeometry,
    kOptTlX,
    kOptTlY,
    kOptBrX,
    kOptBrY,
    kGroupEnhancement,
    kOptThreshold,
    kOptCustomGamma,
    kOptGammaVector,
    kOptGammaVectorR,
    kOptGammaVectorG,
    kOptGammaVectorB,
    kNumOptions
};

class OptionSet {
public:
    OptionSet();
    OptionSet(const OptionSet&) = delete;
    OptionSet& operator=(const OptionSet&) = delete;

    // Null for an index out of range.
    const SANE_Option_Descriptor* descriptor(SANE_Int index) const;
    SANE_Status control(SANE_Int index, SANE_Action action, void* value, SANE_Int* info);
    const ScanSettings& settings() const { return settings_; }

private:
    SANE_Status get(SANE_Int index, void* value) const;
    SANE_Status set(SANE_Int index, void* value, SANE_Int& info);
    // Marks options active or inactive for the mode and sets the area's
    // ranges for the source.
    void refresh();

    std::array<SANE_Option_Descriptor, kNumOptions> descriptors_{};
    ScanSettings settings_;
    SANE_Range xRange_{};
    SANE_Range yRange_{};
};

}  // namespace kr4v::sane
