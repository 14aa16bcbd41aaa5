#pragma once
// Integer reader for profile ("ini") files, as the driver's settings files
// are written: "[section]" header lines and "key=value" lines. On Windows the
// system's own reader (GetPrivateProfileIntA) serves the driver; elsewhere
// this file's reader does, written to give the same values.
//
// The rules, as the system's reader applies them:
// - Lines end at a line feed or a carriage return. A file that starts with a
//   UTF-16 byte-order mark (either order) is read as UTF-16; a UTF-8 mark is
//   skipped.
// - A line starting with '[' names a section: the text up to the last ']' on
//   the line, trimmed. A '[' line without ']' is ignored and the section
//   goes on. Only the first section of a name counts.
// - Other lines are keys: "key=value", or a key alone (no value). Names match
//   without regard to case, white space around names and values is ignored,
//   and the first occurrence of a key in its section wins.
// - A value in matching quotes (' or ") is read without them; at most 29
//   characters of it are kept.
// - An empty value, or a missing file, section or key, gives the default.
//   Otherwise the value is an integer: leading control characters and
//   spaces are skipped, then an optional sign, then "0x", "0o" or "0b" for
//   base 16, 8 or 2 (lower case only; base 10 otherwise), then the digits of
//   that base up to the first other character ("12abc" is 12, "abc" is 0).
//   The result wraps modulo 2^32.
// A file that is not a regular file, or cannot be read, counts as missing.
// The file is read afresh at every call.

#include <cstdint>
#include <string>
#include <string_view>

namespace kr4v::platform {

// The host's profile reader: what the driver's settings go through.
int32_t readProfileInt(const std::string& path, std::string_view section, std::string_view key,
                       int32_t defaultValue);

// This file's reader, on every host.
int32_t readProfileFileInt(const std::string& path, std::string_view section,
                           std::string_view key, int32_t defaultValue);

// The same for the bytes of a file already read (byte-order mark included).
int32_t profileIntOf(std::string_view fileBytes, std::string_view section, std::string_view key,
                     int32_t defaultValue);

}  // namespace kr4v::platform
