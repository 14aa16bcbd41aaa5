// Option text of the virtual scanner's scene: every key=value of
// kr4v_virtual_attach that the core does not take for itself.
#include <charconv>
#include <cmath>
#include <map>
#include <string_view>

#include "emulator/document.h"
#include "emulator/scene.h"

namespace kr4v::virt {

namespace {

// The whole text must parse: a leading space, a '+' or a trailing unit fails, as does empty text.
// isfinite also rejects "inf" and "nan".
bool parseNumber(const std::string& text, double& value) {
    const char* last = text.data() + text.size();
    auto [end, ec] = std::from_chars(text.data(), last, value);
    return ec == std::errc() && end == last && std::isfinite(value);
}

// from_chars on an unsigned type rejects a leading minus. A value above 2^64 - 1 fails with
// result_out_of_range.
bool parseInteger(const std::string& text, uint64_t& value) {
    const char* last = text.data() + text.size();
    auto [end, ec] = std::from_chars(text.data(), last, value);
    return ec == std::errc() && end == last && !text.empty();
}

// A number option: where it lives and its accepted range.
struct NumberKey {
    // Returning a reference lets one table entry reach either a plain member or one element of the
    // led or lamp array.
    double& (*field)(SceneOptions&);
    double low;
    double high;
};

// Each instantiation turns a member pointer or colour index into a plain function, so the static
// table can store plain function pointers.
template <double SceneOptions::*Member>
double& field(SceneOptions& o) { return o.*Member; }
template <int Colour>
double& ledField(SceneOptions& o) { return o.led[Colour]; }
template <int Colour>
double& lampField(SceneOptions& o) { return o.lamp[Colour]; }

const std::map<std::string_view, NumberKey>& numberKeys() {
    // The table is built once on first use. Its bounds are inclusive, as setNumber applies them.
    static const std::map<std::string_view, NumberKey> keys = {
        {"prnu", {&field<&SceneOptions::prnuSmooth>, 0, 0.5}},
        {"prnu-period", {&field<&SceneOptions::prnuPeriod>, 1, 1e6}},
        {"prnu-scatter", {&field<&SceneOptions::prnuScatter>, 0, 0.5}},
        {"dsnu", {&field<&SceneOptions::dsnuLevel>, 0, 255}},
        {"dsnu-scatter", {&field<&SceneOptions::dsnuScatter>, 0, 255}},
        {"led-red", {&ledField<0>, 0, 100}},
        {"led-green", {&ledField<1>, 0, 100}},
        {"led-blue", {&ledField<2>, 0, 100}},
        {"lamp-red", {&lampField<0>, 0, 100}},
        {"lamp-green", {&lampField<1>, 0, 100}},
        {"lamp-blue", {&lampField<2>, 0, 100}},
        {"gain-slope", {&field<&SceneOptions::gainSlope>, 0, 1}},
        {"dark-level", {&field<&SceneOptions::darkLevel>, -255, 255}},
        {"offset-step", {&field<&SceneOptions::offsetStep>, 0, 64}},
        {"noise", {&field<&SceneOptions::noiseSigma>, 0, 64}},
        {"strip", {&field<&SceneOptions::stripReflectance>, 0, 1}},
        {"lid", {&field<&SceneOptions::lidReflectance>, 0, 1}},
        {"frame", {&field<&SceneOptions::frameReflectance>, 0, 1}},
        {"document-dpi", {&field<&SceneOptions::documentDpi>, 1, 19200}},
    };
    return keys;
}

bool setNumber(SceneOptions& options, const NumberKey& key, const std::string& text) {
    double value = 0;
    // Both ends are accepted: "noise=64" passes and "noise=64.5" fails. A failed parse or range
    // check leaves the option unchanged.
    if (!parseNumber(text, value) || value < key.low || value > key.high) {
        return false;
    }
    key.field(options) = value;
    return true;
}

// "none", the built-in name, "grey:V" with V in 0..1, or a file name.
bool validDocumentSpec(const std::string& text) {
    float grey = 0;
    // rfind at position 0 is a prefix test, so only text starting with "grey:" is checked by
    // parseGreySpec. Any other non-empty text passes here; an unreadable file shows up only when
    // Scene's constructor records the load error.
    return !text.empty() && (text.rfind("grey:", 0) != 0 || parseGreySpec(text, grey));
}

}  // namespace

bool SceneOptions::set(const std::string& key, const std::string& value) {
    // Number keys are tried first. The remaining keys each have their own parsing rule below.
    if (auto it = numberKeys().find(key); it != numberKeys().end()) {
        return setNumber(*this, it->second, value);
    }
    uint64_t integer = 0;
    if (key == "seed") {
        if (!parseInteger(value, integer)) {
            return false;
        }
        seed = integer;
        return true;
    }
    if (key == "sensor-pixels") {
        // Accepted values run from 5120 to 16384 inclusive.
        if (!parseInteger(value, integer) || integer < 5120 || integer > 16384) {
            return false;
        }
        sensorPixels = static_cast<int>(integer);
        return true;
    }
    if (key == "pattern") {
        // Only the exact text "0" or "1" is accepted; "true" or "01" fail.
        if (value != "0" && value != "1") {
            return false;
        }
        pattern = value == "1";
        return true;
    }
    if (key == "document" || key == "film") {
        if (!validDocumentSpec(value)) {
            return false;
        }
        (key == "document" ? document : film) = value;
        return true;
    }
    // Any key not handled above is reported as unknown.
    return false;
}

}  // namespace kr4v::virt
