/*
 * Holds the SANE option descriptors and the ScanSettings they edit. control is the single entry
 * point. After checking the index and the action, it either has get copy a setting into the
 * caller's buffer, or has set bring the value inside its constraint, store it and report changes
 * through SANE_INFO flags. refresh runs in the constructor and after every successful set. It
 * derives which options are active from the mode and the custom-gamma flag, and recomputes the
 * geometry ranges from the source. The corner descriptors point at those ranges, so their
 * constraints follow the source without being rebuilt.
 */
#include "sane/option_set.h"

#include <algorithm>
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sane/scan_plan.h"

namespace kr4v::sane {

namespace {

// Entry i of this list pairs with kModeKinds[i], so the two orders must match; the trailing null
// ends the SANE string list.
constexpr SANE_String_Const kModeNames[] = {SANE_VALUE_SCAN_MODE_LINEART, SANE_VALUE_SCAN_MODE_GRAY,
                                            SANE_VALUE_SCAN_MODE_COLOR, nullptr};
constexpr PixelKind kModeKinds[] = {PixelKind::lineArt, PixelKind::gray, PixelKind::color};
constexpr SANE_String_Const kSourceNames[] = {"Flatbed", "Transparency Adapter", nullptr};
// A SANE word list starts with its count: this one holds two depths, 8 and 16, and the resolution
// list holds six values, 50 to 1200.
constexpr SANE_Word kDepths[] = {2, 8, 16};
constexpr SANE_Word kResolutionList[] = {6, 50, 75, 150, 300, 600, 1200};
constexpr SANE_Range kPercentRange = {SANE_FIX(0), SANE_FIX(100), 0};
constexpr SANE_Range kGammaRange = {0, kGammaMax, 0};
// Longest string value, with its terminator.
constexpr SANE_Int kStringSize = 32;

// Groups have no capabilities, so they are neither readable nor settable; control rejects them
// outright.
SANE_Option_Descriptor group(const char* title) {
    SANE_Option_Descriptor d{};
    d.name = "";
    d.title = title;
    d.desc = "";
    d.type = SANE_TYPE_GROUP;
    d.cap = 0;
    d.constraint_type = SANE_CONSTRAINT_NONE;
    return d;
}

SANE_Option_Descriptor option(const char* name, const char* title, const char* desc, SANE_Value_Type type,
                              SANE_Unit unit, SANE_Int size = sizeof(SANE_Word)) {
    SANE_Option_Descriptor d{};
    d.name = name;
    d.title = title;
    d.desc = desc;
    d.type = type;
    d.unit = unit;
    d.size = size;
    d.cap = SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT;
    d.constraint_type = SANE_CONSTRAINT_NONE;
    return d;
}

void setActive(SANE_Option_Descriptor& d, bool active) {
    if (active) {
        d.cap &= ~SANE_CAP_INACTIVE;
    } else {
        d.cap |= SANE_CAP_INACTIVE;
    }
}

const char* modeName(PixelKind kind) {
    for (size_t i = 0; i < std::size(kModeKinds); ++i) {
        if (kModeKinds[i] == kind) return kModeNames[i];
    }
    // A kind missing from kModeKinds is reported as colour.
    return SANE_VALUE_SCAN_MODE_COLOR;
}

// Index of `text` in a null-terminated list (case-insensitive), or -1.
int findString(const SANE_String_Const* list, const char* text) {
    for (int i = 0; list[i] != nullptr; ++i) {
        // Case-insensitive, so "gray" selects "Gray".
        if (strcasecmp(list[i], text) == 0) return i;
    }
    return -1;
}

// The listed word nearest to `value`.
SANE_Word nearestWord(const SANE_Word* list, SANE_Word value) {
    // Walks entries 1 to list[0], and the strict comparison keeps the earlier entry on a tie.
    // Resolution 100 gives 75 (25 against 50), and depth 12 gives 8 (a tie with 16).
    SANE_Word best = list[1];
    for (SANE_Word i = 1; i <= list[0]; ++i) {
        if (std::abs(list[i] - value) < std::abs(best - value)) best = list[i];
    }
    return best;
}

SANE_Word clampToRange(const SANE_Range& range, SANE_Word value) {
    value = std::clamp(value, range.min, range.max);
    // Rounds to the nearest step counted from min, and the final min keeps rounding from passing
    // max. For range 0 to 10 with step 4: 7 gives 8, and 10 gives 12, cut to 10. Every range here
    // has step 0, so only the clamp applies.
    if (range.quant > 0) value = range.min + (value - range.min + range.quant / 2) / range.quant * range.quant;
    return std::min(value, range.max);
}

std::vector<SANE_Word> identityGamma() {
    std::vector<SANE_Word> vector(kGammaEntries);
    // Spreads values evenly, so entry 0 is 0 and the last entry is kGammaMax; multiplying before
    // dividing keeps the integer steps even.
    for (int i = 0; i < kGammaEntries; ++i) vector[static_cast<size_t>(i)] = i * kGammaMax / (kGammaEntries - 1);
    return vector;
}

}  // namespace

OptionSet::OptionSet() {
    auto& d = descriptors_;
    d[kOptionCount] = option(SANE_NAME_NUM_OPTIONS, "Number of options", "Read-only option that holds the number of options.",
                             SANE_TYPE_INT, SANE_UNIT_NONE);
    // Detect only: the count can be read but never set.
    d[kOptionCount].cap = SANE_CAP_SOFT_DETECT;

    d[kGroupScanMode] = group("Scan Mode");
    d[kOptMode] = option(SANE_NAME_SCAN_MODE, "Scan mode", "Selects the scan mode (e.g., lineart, monochrome, or color).",
                         SANE_TYPE_STRING, SANE_UNIT_NONE, kStringSize);
    d[kOptMode].constraint_type = SANE_CONSTRAINT_STRING_LIST;
    d[kOptMode].constraint.string_list = kModeNames;
    d[kOptDepth] = option(SANE_NAME_BIT_DEPTH, "Bit depth",
                          "Number of bits per sample of grey and colour scans (line art has 1).", SANE_TYPE_INT,
                          SANE_UNIT_BIT);
    d[kOptDepth].constraint_type = SANE_CONSTRAINT_WORD_LIST;
    d[kOptDepth].constraint.word_list = kDepths;
    d[kOptResolution] = option(SANE_NAME_SCAN_RESOLUTION, "Scan resolution",
                               "Sets the resolution of the scanned image. 1200 dpi is scanned at 600 dpi across "
                               "and filtered to square pixels.",
                               SANE_TYPE_INT, SANE_UNIT_DPI);
    d[kOptResolution].constraint_type = SANE_CONSTRAINT_WORD_LIST;
    d[kOptResolution].constraint.word_list = kResolutionList;
    d[kOptSource] = option(SANE_NAME_SCAN_SOURCE, "Scan source",
                           "Selects the scan source: the glass, or film in the transparency adapter.",
                           SANE_TYPE_STRING, SANE_UNIT_NONE, kStringSize);
    d[kOptSource].constraint_type = SANE_CONSTRAINT_STRING_LIST;
    d[kOptSource].constraint.string_list = kSourceNames;
    d[kOptPreview] = option(SANE_NAME_PREVIEW, "Preview",
                            "Request a preview-quality scan (at most 75 dpi, 8 bits).", SANE_TYPE_BOOL,
                            SANE_UNIT_NONE);

    d[kGroupGeometry] = group("Geometry");
    d[kOptTlX] = option(SANE_NAME_SCAN_TL_X, "Top-left x", "Top-left x position of scan area.", SANE_TYPE_FIXED,
                        SANE_UNIT_MM);
    d[kOptTlY] = option(SANE_NAME_SCAN_TL_Y, "Top-left y", "Top-left y position of scan area.", SANE_TYPE_FIXED,
                        SANE_UNIT_MM);
    d[kOptBrX] = option(SANE_NAME_SCAN_BR_X, "Bottom-right x", "Bottom-right x position of scan area.",
                        SANE_TYPE_FIXED, SANE_UNIT_MM);
    d[kOptBrY] = option(SANE_NAME_SCAN_BR_Y, "Bottom-right y", "Bottom-right y position of scan area.",
                        SANE_TYPE_FIXED, SANE_UNIT_MM);
    for (int i : {kOptTlX, kOptBrX}) {
        d[i].constraint_type = SANE_CONSTRAINT_RANGE;
        // These descriptors hold pointers to this object's xRange_ and yRange_, so a copied
        // OptionSet would still point at the source's ranges.
        d[i].constraint.range = &xRange_;
    }
    for (int i : {kOptTlY, kOptBrY}) {
        d[i].constraint_type = SANE_CONSTRAINT_RANGE;
        d[i].constraint.range = &yRange_;
    }

    d[kGroupEnhancement] = group("Enhancement");
    d[kOptThreshold] = option(SANE_NAME_THRESHOLD, "Threshold",
                              "Line art: pixels brighter than this (percent of white, after shading) are white.",
                              SANE_TYPE_FIXED, SANE_UNIT_PERCENT);
    d[kOptThreshold].constraint_type = SANE_CONSTRAINT_RANGE;
    d[kOptThreshold].constraint.range = &kPercentRange;
    d[kOptCustomGamma] = option(SANE_NAME_CUSTOM_GAMMA, "Use custom gamma table",
                                "Determines whether a builtin or a custom gamma-table should be used.",
                                SANE_TYPE_BOOL, SANE_UNIT_NONE);
    const struct {
        int index;
        const char* name;
        const char* title;
        const char* desc;
    } vectors[] = {
        {kOptGammaVector, SANE_NAME_GAMMA_VECTOR, "Image intensity", "Gamma-correction table for grey scans."},
        {kOptGammaVectorR, SANE_NAME_GAMMA_VECTOR_R, "Red intensity", "Gamma-correction table for the red band."},
        {kOptGammaVectorG, SANE_NAME_GAMMA_VECTOR_G, "Green intensity", "Gamma-correction table for the green band."},
        {kOptGammaVectorB, SANE_NAME_GAMMA_VECTOR_B, "Blue intensity", "Gamma-correction table for the blue band."},
    };
    for (const auto& v : vectors) {
        d[v.index] = option(v.name, v.title, v.desc, SANE_TYPE_INT, SANE_UNIT_NONE,
                            static_cast<SANE_Int>(kGammaEntries * sizeof(SANE_Word)));
        d[v.index].constraint_type = SANE_CONSTRAINT_RANGE;
        d[v.index].constraint.range = &kGammaRange;
    }
    // One vector per gamma option, in option order: grey, then red, green and blue.
    for (auto& vector : settings_.gamma) vector = identityGamma();

    // xRange_ and yRange_ are first filled here, so the default corners must be set after this
    // call.
    refresh();
    // The default area is the whole glass, because transparency starts off.
    settings_.brX = xRange_.max;
    settings_.brY = yRange_.max;
}

const SANE_Option_Descriptor* OptionSet::descriptor(SANE_Int index) const {
    if (index < 0 || index >= kNumOptions) return nullptr;
    return &descriptors_[static_cast<size_t>(index)];
}

void OptionSet::refresh() {
    auto& d = descriptors_;
    // Line art enables only the threshold among these options. Grey with custom gamma shows the
    // single vector, and colour with custom gamma shows red, green and blue.
    const bool lineArt = settings_.mode == PixelKind::lineArt;
    setActive(d[kOptDepth], !lineArt);
    setActive(d[kOptThreshold], lineArt);
    setActive(d[kOptCustomGamma], !lineArt);
    const bool custom = !lineArt && settings_.customGamma;
    setActive(d[kOptGammaVector], custom && settings_.mode == PixelKind::gray);
    for (int i : {kOptGammaVectorR, kOptGammaVectorG, kOptGammaVectorB}) {
        setActive(d[i], custom && settings_.mode == PixelKind::color);
    }
    const uint16_t width = settings_.transparency ? kAdapterWidthUnits : kGlassWidthUnits;
    const uint16_t height = settings_.transparency ? kAdapterHeightUnits : kGlassHeightUnits;
    // Millimetre limits are the unit counts scaled by kMmPerUnit, stored as SANE fixed point.
    xRange_ = {0, SANE_FIX(width * kMmPerUnit), 0};
    yRange_ = {0, SANE_FIX(height * kMmPerUnit), 0};
}

SANE_Status OptionSet::control(SANE_Int index, SANE_Action action, void* value, SANE_Int* info) {
    // Cleared first, so every refused call reports no changes.
    if (info != nullptr) *info = 0;
    const SANE_Option_Descriptor* d = descriptor(index);
    if (d == nullptr || d->type == SANE_TYPE_GROUP) return SANE_STATUS_INVAL;
    if (action == SANE_ACTION_GET_VALUE) {
        if (value == nullptr) return SANE_STATUS_INVAL;
        // Reading skips the active check, so inactive options can still be read.
        return get(index, value);
    }
    // Refuses the count option (not settable) and inactive ones, such as depth in line art.
    if (!SANE_OPTION_IS_SETTABLE(d->cap) || !SANE_OPTION_IS_ACTIVE(d->cap)) return SANE_STATUS_INVAL;
    if (action == SANE_ACTION_SET_AUTO) return SANE_STATUS_INVAL;  // nothing here has an automatic value
    if (action != SANE_ACTION_SET_VALUE || value == nullptr) return SANE_STATUS_INVAL;
    SANE_Int changes = 0;
    const SANE_Status status = set(index, value, changes);
    if (status != SANE_STATUS_GOOD) return status;
    // The value taken goes back to the caller when it differs from the one asked.
    if ((changes & SANE_INFO_INEXACT) != 0) get(index, value);
    if (info != nullptr) *info = changes;
    return status;
}

SANE_Status OptionSet::get(SANE_Int index, void* value) const {
    // The buffer is read as words or as characters depending on the option, and must hold the
    // descriptor's size.
    auto* word = static_cast<SANE_Word*>(value);
    const ScanSettings& s = settings_;
    switch (index) {
        case kOptionCount: *word = kNumOptions; break;
        case kOptMode: std::strcpy(static_cast<char*>(value), modeName(s.mode)); break;
        case kOptDepth: *word = s.depth; break;
        case kOptResolution: *word = s.resolution; break;
        case kOptSource: std::strcpy(static_cast<char*>(value), kSourceNames[s.transparency ? 1 : 0]); break;
        case kOptPreview: *word = s.preview ? SANE_TRUE : SANE_FALSE; break;
        case kOptTlX: *word = s.tlX; break;
        case kOptTlY: *word = s.tlY; break;
        case kOptBrX: *word = s.brX; break;
        case kOptBrY: *word = s.brY; break;
        case kOptThreshold: *word = s.threshold; break;
        case kOptCustomGamma: *word = s.customGamma ? SANE_TRUE : SANE_FALSE; break;
        case kOptGammaVector:
        case kOptGammaVectorR:
        case kOptGammaVectorG:
        case kOptGammaVectorB: {
            // Relies on the four gamma options being consecutive from kOptGammaVector: 0 is grey,
            // and 1 to 3 are red, green and blue.
            const auto& vector = s.gamma[static_cast<size_t>(index - kOptGammaVector)];
            std::copy(vector.begin(), vector.end(), word);
            break;
        }
        default: return SANE_STATUS_INVAL;
    }
    return SANE_STATUS_GOOD;
}

SANE_Status OptionSet::set(SANE_Int index, void* value, SANE_Int& info) {
    auto* word = static_cast<SANE_Word*>(value);
    ScanSettings& s = settings_;
    // control has already checked the index, so the direct lookup stays inside the array.
    const SANE_Option_Descriptor& d = descriptors_[static_cast<size_t>(index)];
    // A number outside its constraint is brought inside and reported inexact.
    const auto constrained = [&](SANE_Word asked) {
        SANE_Word taken = asked;
        if (d.constraint_type == SANE_CONSTRAINT_RANGE) taken = clampToRange(*d.constraint.range, asked);
        if (d.constraint_type == SANE_CONSTRAINT_WORD_LIST) taken = nearestWord(d.constraint.word_list, asked);
        if (taken != asked) info |= SANE_INFO_INEXACT;
        return taken;
    };
    switch (index) {
        case kOptMode: {
            const int i = findString(kModeNames, static_cast<const char*>(value));
            if (i < 0) return SANE_STATUS_INVAL;
            // Choosing the same mode again reports nothing.
            if (s.mode != kModeKinds[i]) info |= SANE_INFO_RELOAD_OPTIONS | SANE_INFO_RELOAD_PARAMS;
            s.mode = kModeKinds[i];
            break;
        }
        case kOptSource: {
            const int i = findString(kSourceNames, static_cast<const char*>(value));
            if (i < 0) return SANE_STATUS_INVAL;
            const bool transparency = i == 1;
            if (transparency != s.transparency) {
                // The old ranges are saved before refresh replaces them.
                const SANE_Range oldX = xRange_, oldY = yRange_;
                s.transparency = transparency;
                refresh();
                // The area follows the new source's range: a corner at the old
                // far edge moves to the new far edge; the rest are clamped.
                const auto follow = [](SANE_Word v, const SANE_Range& from, const SANE_Range& to) {
                    // Going from a range ending at 200 to one ending at 100: a corner at 200 moves
                    // to 100, one at 150 is clamped to 100, and one at 40 stays at 40.
                    return v >= from.max ? to.max : std::min(v, to.max);
                };
                s.tlX = follow(s.tlX, oldX, xRange_);
                s.brX = follow(s.brX, oldX, xRange_);
                s.tlY = follow(s.tlY, oldY, yRange_);
                s.brY = follow(s.brY, oldY, yRange_);
                info |= SANE_INFO_RELOAD_OPTIONS | SANE_INFO_RELOAD_PARAMS;
            }
            break;
        }
        case kOptDepth: {
            const SANE_Word depth = constrained(*word);
            if (depth != s.depth) info |= SANE_INFO_RELOAD_PARAMS;
            s.depth = depth;
            break;
        }
        case kOptResolution: {
            const SANE_Word resolution = constrained(*word);
            if (resolution != s.resolution) info |= SANE_INFO_RELOAD_PARAMS;
            s.resolution = resolution;
            break;
        }
        case kOptPreview:
        case kOptCustomGamma: {
            // Any word other than SANE_FALSE or SANE_TRUE is refused.
            if (*word != SANE_FALSE && *word != SANE_TRUE) return SANE_STATUS_INVAL;
            bool& flag = index == kOptPreview ? s.preview : s.customGamma;
            if (flag != (*word == SANE_TRUE)) {
                // Preview changes the scan parameters; custom gamma changes which gamma options
                // are active.
                info |= index == kOptPreview ? SANE_INFO_RELOAD_PARAMS : SANE_INFO_RELOAD_OPTIONS;
            }
            flag = *word == SANE_TRUE;
            break;
        }
        case kOptTlX:
        case kOptTlY:
        case kOptBrX:
        case kOptBrY: {
            SANE_Fixed& corner = index == kOptTlX ? s.tlX : index == kOptTlY ? s.tlY : index == kOptBrX ? s.brX : s.brY;
            // Each corner is clamped only to its own axis's current range.
            const SANE_Word taken = constrained(*word);
            if (taken != corner) info |= SANE_INFO_RELOAD_PARAMS;
            corner = taken;
            break;
        }
        // The threshold sets no reload flag, since it changes neither the options nor the
        // parameters.
        case kOptThreshold: s.threshold = constrained(*word); break;
        case kOptGammaVector:
        case kOptGammaVectorR:
        case kOptGammaVectorG:
        case kOptGammaVectorB: {
            auto& vector = s.gamma[static_cast<size_t>(index - kOptGammaVector)];
            // Reads vector.size() words from the caller, and any entry outside 0 to kGammaMax is
            // clamped. One clamped entry marks the whole call inexact, so control copies back the
            // entire vector.
            for (size_t i = 0; i < vector.size(); ++i) vector[i] = constrained(word[i]);
            break;
        }
        default: return SANE_STATUS_INVAL;
    }
    // Runs after every successful set, even one that changed nothing, so active flags and ranges
    // always match the settings.
    refresh();
    return SANE_STATUS_GOOD;
}

}  // namespace kr4v::sane
