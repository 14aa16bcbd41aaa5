#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kr4v::tool {

namespace {

constexpr int kMaxLinks = 40;

std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string describe(const std::string& path, int error) {
    return "cannot write " + path + ": " + std::strerror(error);
}

// The descriptor a name for an open stream stands for: /dev/stdout,
// /dev/fd/N, /proc/self/fd/N. Opening those by name would reopen (and for
// an ordinary file truncate) what the caller already holds, or fail with
// "Permission denied" for another user's terminal.
std::optional<int> inheritedDescriptor(const std::string& path) {
    if (path == "/dev/stdout") return STDOUT_FILENO;
    if (path == "/dev/stderr") return STDERR_FILENO;
    for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        const size_t length = std::strlen(prefix);
        if (path.compare(0, length, prefix) != 0 || path.size() == length) continue;
        char* end = nullptr;
        const long fd = std::strtol(path.c_str() + length, &end, 10);
        if (*end == '\0' && fd >= 0 && fd <= INT_MAX) return static_cast<int>(fd);
    }
    return std::nullopt;
}

// A stream written in place on `descriptor` (the result of the call that
// opened it); null with `error` set when either step failed.
FILE* streamOn(int descriptor, const std::string& path, std::string& error) {
    if (descriptor < 0) {
        error = describe(path, errno);
        return nullptr;
    }
    FILE* stream = fdopen(descriptor, "wb");
    if (stream == nullptr) {
        error = describe(path, errno);
        close(descriptor);
    }
    return stream;
}

// Follows symbolic links to the path finally named, also when the last
// target does not exist yet (it is then created there).
bool followLinks(std::string path, std::string& target, int& error) {
    for (int hop = 0; hop < kMaxLinks; ++hop) {
        struct stat status {};
        if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            target = path;
            return true;
        }
        std::vector<char> text(static_cast<size_t>(PATH_MAX) + 1);
        const ssize_t length = readlink(path.c_str(), text.data(), text.size() - 1);
        if (length < 0) {
            error = errno;
            return false;
        }
        const std::string link(text.data(), static_cast<size_t>(length));
        path = link.front() == '/' ? link : folderOf(path) + "/" + link;
    }
    error = ELOOP;
    return false;
}

// mkstemp creates the file readable by its owner only: an existing image
// keeps its permission bits, a new one gets those any new file would get.
void applyPermissions(int descriptor, const std::string& target) {
    struct stat status {};
    if (stat(target.c_str(), &status) == 0) {
        fchmod(descriptor, status.st_mode & 07777);
        return;
    }
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(descriptor, 0666 & ~mask);
}

}  // namespace

OutputFile::OutputFile(FILE* stream, std::string name, std::string target, std::string temporary, bool owned)
    : stream_(stream),
      name_(std::move(name)),
      target_(std::move(target)),
      temporary_(std::move(temporary)),
      owned_(owned) {}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : stream_(other.stream_),
      name_(std::move(other.name_)),
      target_(std::move(other.target_)),
      temporary_(std::move(other.temporary_)),
      owned_(other.owned_) {
    other.stream_ = nullptr;
    other.temporary_.clear();
    other.target_.clear();
    other.owned_ = false;
}

OutputFile::~OutputFile() { discard(); }

std::optional<OutputFile> OutputFile::open(const std::string& path, std::string& error) {
    if (path.empty()) {
        error = "the output file name is empty; use - for standard output";
        return std::nullopt;
    }
    if (path == "-") return standardOutput();
    if (const auto inherited = inheritedDescriptor(path)) {
        // A descriptor of our own, so closing the stream leaves the
        // inherited one open.
        FILE* stream = streamOn(fcntl(*inherited, F_DUPFD_CLOEXEC, 3), path, error);
        if (stream == nullptr) return std::nullopt;
        return OutputFile(stream, path, std::string(), std::string(), true);
    }
    std::string target;
    int linkError = 0;
    if (!followLinks(path, target, linkError)) {
        error = describe(path, linkError);
        return std::nullopt;
    }
    struct stat status {};
    const bool exists = stat(target.c_str(), &status) == 0;
    if (path.back() == '/' || (exists && S_ISDIR(status.st_mode))) {
        error = describe(path, EISDIR);
        return std::nullopt;
    }
    if (exists && !S_ISREG(status.st_mode)) {
        // A device, FIFO or socket: written in place, never replaced.
        FILE* stream = streamOn(::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC), path, error);
        if (stream == nullptr) return std::nullopt;
        return OutputFile(stream, path, std::string(), std::string(), true);
    }
    std::string pattern = folderOf(target) + "/." + baseName(target) + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int descriptor = mkstemp(name.data());
    if (descriptor < 0) {
        error = describe(path, errno);
        return std::nullopt;
    }
    applyPermissions(descriptor, target);
    FILE* stream = fdopen(descriptor, "w+b");
    if (stream == nullptr) {
        error = describe(path, errno);
        close(descriptor);
        unlink(name.data());
        return std::nullopt;
    }
    return OutputFile(stream, path, target, std::string(name.data()), true);
}

OutputFile OutputFile::standardOutput() {
    return OutputFile(stdout, "standard output", std::string(), std::string(), false);
}

bool OutputFile::isSeekable() const {
    struct stat status {};
    return stream_ != nullptr && fstat(fileno(stream_), &status) == 0 && S_ISREG(status.st_mode) &&
           ftello(stream_) >= 0;
}

bool OutputFile::commit(std::string& error) {
    if (stream_ == nullptr) {
        error = describe(name_, EBADF);
        return false;
    }
    if (temporary_.empty()) {
        const bool flushed = std::fflush(stream_) == 0;
        const int flushError = errno;
        bool closed = true;
        if (owned_) {
            closed = std::fclose(stream_) == 0;
            stream_ = nullptr;
        }
        if (!flushed || !closed) {
            error = describe(name_, flushed ? errno : flushError);
            return false;
        }
        return true;
    }
    const bool flushed = std::fflush(stream_) == 0 && fsync(fileno(stream_)) == 0;
    const int flushError = errno;
    const bool closed = std::fclose(stream_) == 0;
    stream_ = nullptr;
    if (!flushed || !closed) {
        error = describe(name_, flushed ? errno : flushError);
        discard();
        return false;
    }
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        error = describe(name_, errno);
        discard();
        return false;
    }
    temporary_.clear();
    return true;
}

void OutputFile::discard() {
    if (stream_ != nullptr && owned_) std::fclose(stream_);
    stream_ = nullptr;
    if (!temporary_.empty()) {
        unlink(temporary_.c_str());
        temporary_.clear();
    }
}

}  // namespace kr4v::tool
