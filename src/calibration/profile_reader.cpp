/*
 * Looks up one integer in an INI-style settings text. The file is read whole up to a size cap,
 * then scanned line by line for the key inside the first section of the given name, with both
 * names compared without regard to case. A quoted value is unquoted and parsed as a leading signed
 * decimal. A missing file, section or key, or an empty value, yields the caller's default.
 */
#include "calibration/profile_reader.h"

#include <cctype>
#include <optional>

#include "platform/regular_file.h"

namespace kr4v {

namespace {

// Settings files are a few hundred bytes; what lies past this is not read.
constexpr std::size_t kProfileMaxBytes = 1 << 20;

std::string_view trim(std::string_view text) {
    const auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// A value in matching quotes is read without them.
std::string_view unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// An optional sign, then decimal digits up to the first other character.
// Digits beyond 32 bits wrap; only the low bits are ever kept.
int32_t parseProfileInteger(std::string_view value) {
    bool negative = false;
    if (!value.empty() && (value.front() == '+' || value.front() == '-')) {
        negative = value.front() == '-';
        value.remove_prefix(1);
    }
    uint32_t magnitude = 0;
    for (char c : value) {
        if (c < '0' || c > '9') break;
        magnitude = magnitude * 10u + static_cast<uint32_t>(c - '0');
    }
    // Negation is done on the unsigned magnitude, so no signed overflow occurs. Text with no
    // leading digit, such as "abc", parses as 0, not the default.
    return static_cast<int32_t>(negative ? 0u - magnitude : magnitude);
}

// The raw value text of `key` in the first section named `section`.
std::optional<std::string_view> findValue(std::string_view text, std::string_view section,
                                          std::string_view key) {
    bool inSection = false;
    bool sectionSeen = false;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = trim(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            // Only the first section of that name counts.
            if (sectionSeen) return std::nullopt;
            const size_t close = line.find(']');
            // For "[ZQK]" the close bracket is at 4 and substr(1, 3) yields ZQK; a header with no
            // ']' takes the rest of the line as its name.
            inSection = sameName(trim(line.substr(1, close == std::string_view::npos ? close : close - 1)),
                                 section);
            sectionSeen = inSection;
            continue;
        }
        if (!inSection) continue;
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        // The first matching key in the section wins; for "LEDSTOP = 6000" the value returned is
        // "6000".
        if (sameName(trim(line.substr(0, equals)), key)) return trim(line.substr(equals + 1));
    }
    return std::nullopt;
}

std::optional<std::string> readWholeFile(const std::string& path) {
    std::optional<std::string> text = platform::readRegularFile(path, kProfileMaxBytes);
    if (!text) return std::nullopt;
    // These three leading bytes are dropped so they do not sit before a first-line '[' and hide
    // that section header.
    if (text->rfind("\xEF\xBB\xBF", 0) == 0) text->erase(0, 3);
    return text;
}

}  // namespace

int32_t readProfileInt(const std::string& path, std::string_view section, std::string_view key,
                       int32_t defaultValue) {
    const std::optional<std::string> text = readWholeFile(path);
    if (!text) return defaultValue;
    return profileIntOf(*text, section, key, defaultValue);
}

int32_t profileIntOf(std::string_view text, std::string_view section, std::string_view key,
                     int32_t defaultValue) {
    const std::optional<std::string_view> value = findValue(text, section, key);
    if (!value) return defaultValue;
    const std::string_view bare = unquote(*value);
    // Empty text, including a pair of quotes with nothing between them, returns the default rather
    // than 0.
    if (bare.empty()) return defaultValue;
    return parseProfileInteger(bare);
}

}  // namespace kr4v
