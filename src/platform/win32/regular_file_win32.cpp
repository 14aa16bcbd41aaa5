/*
 * Reads up to a byte limit from a path that names an ordinary disk file. It returns nothing for a
 * missing path, a directory, a handle that is not on disk, or a failed read. FileHandle closes the
 * opened handle on every return. The read loop keeps only the bytes actually delivered.
 */
#include <windows.h>

#include <algorithm>

#include "platform/regular_file.h"

namespace kr4v::platform {

namespace {

// Closes the handle on every way out.
class FileHandle {
public:
    explicit FileHandle(HANDLE handle) : handle_(handle) {}
    ~FileHandle() {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

}  // namespace

std::optional<std::string> readRegularFile(const std::string& path, std::size_t maxBytes) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return std::nullopt;
    const FileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) return std::nullopt;
    // A pipe, a console or a device is no settings file or firmware image.
    if (GetFileType(file.get()) != FILE_TYPE_DISK) return std::nullopt;
    LARGE_INTEGER size{};
    // A negative size is refused instead of being turned into a huge unsigned count.
    if (!GetFileSizeEx(file.get(), &size) || size.QuadPart < 0) return std::nullopt;
    // For maxBytes 4096 and a 100-byte file, 100 bytes are asked for; for a 10000-byte file, 4096.
    const std::size_t wanted = static_cast<std::size_t>(
        std::min<unsigned long long>(maxBytes, static_cast<unsigned long long>(size.QuadPart)));
    std::string bytes(wanted, '\0');
    std::size_t filled = 0;
    while (filled < wanted) {
        DWORD got = 0;
        if (!ReadFile(file.get(), bytes.data() + filled, static_cast<DWORD>(wanted - filled), &got, nullptr))
            return std::nullopt;
        // A read of zero bytes ends the loop early, as when the file shrank after its size was
        // taken.
        if (got == 0) break;
        filled += got;
    }
    // The string shrinks to the bytes delivered when the file ended early.
    bytes.resize(filled);
    return bytes;
}

}  // namespace kr4v::platform
