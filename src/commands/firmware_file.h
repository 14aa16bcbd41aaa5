#pragma once
// The firmware image file: where it lives and how it is read.

#include <cstdint>
#include <string>

namespace kr4v {

// The image buffer holds at most this many bytes.
inline constexpr uint32_t kFirmwareBufferBytes = 16384;

// "<system folder>\system32\drivers\du4raz.aro", in the host's syntax.
std::string firmwareImagePath();

// Opens `path` for reading, reads at most 16384 bytes into `buffer` (which
// holds at least that many) and stores the count. Returns 1 when at least
// one byte was read, else 0; a path that names no regular file reads
// nothing.
int ReadFileFromAnyWhere(const char* path, uint8_t* buffer, uint32_t* byteCount);

}  // namespace kr4v
