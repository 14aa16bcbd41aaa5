#pragma once
// Integer reader for profile ("ini") files, as the driver's settings files
// are written: "[section]" header lines and "key=value" lines.
//
// Section and key names match without regard to case; white space around
// names and values is ignored; lines starting with ';' are comments; the
// first occurrence of a section and of a key in it wins. A value is an
// optional sign and the decimal digits up to the first other character
// ("12abc" is 12, "abc" is 0); an empty value, or a missing file, section or
// key, gives the default; so does a file that is not a regular file or
// cannot be read. The file is read afresh at every call.

#include <cstdint>
#include <string>
#include <string_view>

namespace kr4v {

int32_t readProfileInt(const std::string& path, std::string_view section, std::string_view key,
                       int32_t defaultValue);

// The same for the content of a file already read (a leading byte-order mark
// already removed).
int32_t profileIntOf(std::string_view text, std::string_view section, std::string_view key,
                     int32_t defaultValue);

}  // namespace kr4v
