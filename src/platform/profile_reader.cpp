#include "platform/profile_reader.h"

#include <cctype>
#include <optional>

#include "platform/regular_file.h"

namespace kr4v::platform {

namespace {

// The system's reader keeps at most this many characters of a value.
constexpr size_t kValueCharacters = 29;

bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string_view trim(std::string_view text) {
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

// The value as the system's string reader hands it over: without matching
// quotes, cut to kValueCharacters. (When the quoted text only just fits,
// the reader drops the closing quote's place from what it kept; that is
// copied too.)
std::string_view valueText(std::string_view value) {
    const bool quoted = value.size() > 1 && (value.front() == '"' || value.front() == '\'') &&
                        value.back() == value.front();
    if (quoted) value.remove_prefix(1);
    const bool whole = value.size() <= kValueCharacters + 1;
    value = value.substr(0, kValueCharacters);
    if (quoted && whole && !value.empty()) value.remove_suffix(1);
    return value;
}

int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return -1;
}

// Control characters and spaces, then a sign, a base prefix and digits.
int32_t parseProfileInteger(std::string_view value) {
    while (!value.empty() && static_cast<unsigned char>(value.front()) <= ' ') value.remove_prefix(1);
    bool negative = false;
    if (!value.empty() && (value.front() == '+' || value.front() == '-')) {
        negative = value.front() == '-';
        value.remove_prefix(1);
    }
    int base = 10;
    if (value.size() >= 2 && value[0] == '0') {
        const char prefix = value[1];
        base = prefix == 'x' ? 16 : prefix == 'o' ? 8 : prefix == 'b' ? 2 : 10;
        if (base != 10) value.remove_prefix(2);
    }
    uint32_t magnitude = 0;
    for (char c : value) {
        const int digit = digitValue(c);
        if (digit < 0 || digit >= base) break;
        magnitude = magnitude * static_cast<uint32_t>(base) + static_cast<uint32_t>(digit);
    }
    return static_cast<int32_t>(negative ? 0u - magnitude : magnitude);
}

// The next line of `text` (ended by a line feed or a carriage return).
std::string_view nextLine(std::string_view& text) {
    const size_t end = text.find_first_of("\r\n");
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    return line;
}

// The raw value text of `key` in the first section named `section`; an
// empty text for a key without a value.
std::optional<std::string_view> findValue(std::string_view text, std::string_view section,
                                          std::string_view key) {
    bool inSection = false;
    bool sectionSeen = false;
    while (!text.empty()) {
        const std::string_view line = trim(nextLine(text));
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            const size_t close = line.rfind(']');
            if (close == std::string_view::npos) continue;  // not a header
            // Only the first section of that name counts.
            if (sectionSeen) return std::nullopt;
            inSection = sameName(trim(line.substr(1, close - 1)), section);
            sectionSeen = inSection;
            continue;
        }
        if (!inSection) continue;
        const size_t equals = line.find('=');
        if (sameName(trim(line.substr(0, equals)), key)) {
            return equals == std::string_view::npos ? std::string_view{} : trim(line.substr(equals + 1));
        }
    }
    return std::nullopt;
}

// UTF-16 text (after its byte-order mark) as single bytes: characters
// outside ASCII become '?', which no name or digit contains.
std::string narrowUtf16(std::string_view bytes, bool bigEndian) {
    std::string text;
    text.reserve(bytes.size() / 2);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        const unsigned unit = bigEndian ? (first << 8 | second) : (second << 8 | first);
        text.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
    }
    return text;
}

// Settings files are a few hundred bytes; what lies past this is not read.
constexpr std::size_t kProfileMaxBytes = 1 << 20;

// The file's text as single bytes, whatever byte-order mark it starts with.
std::string decodeProfileText(std::string_view text) {
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) return std::string(text.substr(3));
    if (text.rfind("\xFF\xFE", 0) == 0) return narrowUtf16(text.substr(2), false);
    if (text.rfind("\xFE\xFF", 0) == 0) return narrowUtf16(text.substr(2), true);
    return std::string(text);
}

}  // namespace

int32_t readProfileFileInt(const std::string& path, std::string_view section,
                           std::string_view key, int32_t defaultValue) {
    const std::optional<std::string> bytes = readRegularFile(path, kProfileMaxBytes);
    if (!bytes) return defaultValue;
    return profileIntOf(*bytes, section, key, defaultValue);
}

int32_t profileIntOf(std::string_view fileBytes, std::string_view section, std::string_view key,
                     int32_t defaultValue) {
    const std::string text = decodeProfileText(fileBytes);
    const std::optional<std::string_view> value = findValue(text, section, key);
    if (!value) return defaultValue;
    const std::string_view kept = valueText(*value);
    if (kept.empty()) return defaultValue;
    return parseProfileInteger(kept);
}

}  // namespace kr4v::platform
