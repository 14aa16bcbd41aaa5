/*
 * Parses the comma-separated key=value text that sets up a virtual scanner. Each item is trimmed
 * and split at its first '='. Its key is looked up in a static table of setters: core keys are
 * parsed with their own upper limits into CoreOptions, and any other key is handed to
 * SceneOptions::set. Parsing stops at the first item that lacks '=' or whose setter fails, and
 * that item is reported.
 */
#include "emulator/core_options.h"

#include <charconv>
#include <functional>
#include <map>
#include <sstream>

namespace kr4v::virt {

namespace {

// Decimal, or hexadecimal with 0x.
bool parseNumber(const std::string& text, uint64_t max, uint64_t* value) {
    // An empty value is never a number, so "busy=" fails.
    if (text.empty()) return false;
    int base = 10;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // The prefix needs a digit after it: "0x1F" gives 31, while "0x" alone stays decimal and fails
    // at the 'x'.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        first += 2;
    }
    uint64_t parsed = 0;
    // from_chars takes no sign on an unsigned type, reports a value past uint64_t as an error, and
    // stops at the first non-digit; the end check then rejects trailing text such as "12ab".
    const auto [end, ec] = std::from_chars(first, last, parsed, base);
    if (ec != std::errc() || end != last || parsed > max) return false;
    *value = parsed;
    return true;
}

// max is checked before the cast, so it keeps the value inside T: 0xFF for the uint8_t driverFlag,
// 5 for arrangement.
template <typename T>
std::function<bool(CoreOptions&, const std::string&)> number(T CoreOptions::*field, uint64_t max) {
    return [field, max](CoreOptions& o, const std::string& v) {
        uint64_t n = 0;
        if (!parseNumber(v, max, &n)) return false;
        o.*field = static_cast<T>(n);
        return true;
    };
}

std::function<bool(CoreOptions&, const std::string&)> flag(bool CoreOptions::*field) {
    return [field](CoreOptions& o, const std::string& v) {
        // Only "0" or "1" is taken; "true" or "yes" fail.
        if (v != "0" && v != "1") return false;
        o.*field = v == "1";
        return true;
    };
}

// index picks one of the four 16-bit identification words, id1 at 0 through id4 at 3.
std::function<bool(CoreOptions&, const std::string&)> identification(int index) {
    return [index](CoreOptions& o, const std::string& v) {
        uint64_t n = 0;
        if (!parseNumber(v, 0xFFFF, &n)) return false;
        o.ids[index] = static_cast<uint16_t>(n);
        return true;
    };
}

using Setter = std::function<bool(CoreOptions&, const std::string&)>;

// The table is built once, on the first call, as a function-local static.
const std::map<std::string, Setter>& coreKeys() {
    static const std::map<std::string, Setter> keys{
        {"name", [](CoreOptions& o, const std::string& v) { o.name = v; return !v.empty(); }},
        {"id1", identification(0)},
        {"id2", identification(1)},
        {"id3", identification(2)},
        {"id4", identification(3)},
        {"id5", number(&CoreOptions::id5, 0xFFFFFFFFu)},
        {"firmware", flag(&CoreOptions::firmware)},
        {"flag", number(&CoreOptions::driverFlag, 0xFF)},
        {"busy", number(&CoreOptions::busy, 1000000)},
        {"refuse",
         [](CoreOptions& o, const std::string& v) {
             uint64_t n = 0;
             if (!parseNumber(v, 0xFF, &n)) return false;
             // Unlike the other keys, where the last value wins, each "refuse" item adds one more
             // code to the list.
             o.refused.push_back(static_cast<int>(n));
             return true;
         }},
        {"adapter", flag(&CoreOptions::adapter)},
        {"arrangement", number(&CoreOptions::arrangement, 5)},
        {"paced", flag(&CoreOptions::paced)},
        {"carriage-speed",
         [](CoreOptions& o, const std::string& v) {
             uint64_t n = 0;
             // Zero is rejected here as well as values over 1000000, so the speed is at least one
             // line per second.
             if (!parseNumber(v, 1000000, &n) || n == 0) return false;
             o.carriageSpeed = static_cast<uint32_t>(n);
             return true;
         }},
        {"park-ms", number(&CoreOptions::parkMs, 600000)},
        {"warmup-ms", number(&CoreOptions::warmupMs, 600000)},
        {"exposure-unit-ns", number(&CoreOptions::exposureUnitNs, 1000000)},
        {"min-line-us", number(&CoreOptions::minLineUs, 1000000)},
        {"replay", number(&CoreOptions::replayRows, 65535)},
        {"journal", [](CoreOptions& o, const std::string& v) { o.journal = v; return !v.empty(); }},
    };
    return keys;
}

// Only spaces and tabs are trimmed; an all-blank string becomes empty.
std::string trim(const std::string& s) {
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const size_t last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

}  // namespace

bool parseVirtualOptions(const std::string& text, CoreOptions& core, SceneOptions& scene,
                         std::string* error) {
    std::istringstream items(text);
    std::string item;
    while (std::getline(items, item, ',')) {
        item = trim(item);
        // Empty items, as in ",," or after a trailing comma, are skipped.
        if (item.empty()) continue;
        const size_t eq = item.find('=');
        const std::string key = trim(item.substr(0, eq));
        // The value keeps everything after the first '=', so it may contain further '=' signs.
        const std::string value = eq == std::string::npos ? std::string() : trim(item.substr(eq + 1));
        const auto& keys = coreKeys();
        const auto it = keys.find(key);
        // An item without '=' fails even when its key is known: "firmware" alone is an error,
        // while "firmware=1" is taken.
        const bool ok = eq != std::string::npos &&
                        (it != keys.end() ? it->second(core, value) : scene.set(key, value));
        if (!ok) {
            // The reported item is the trimmed one, without its surrounding blanks.
            if (error) *error = item;
            return false;
        }
    }
    return true;
}

}  // namespace kr4v::virt
