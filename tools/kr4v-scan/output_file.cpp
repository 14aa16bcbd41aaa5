#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace kr4v::tool {

namespace {

std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// mkstemp creates the file readable by its owner only; give the image the
// permissions any newly created file would get.
void applyUmask(int descriptor) {
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(descriptor, 0666 & ~mask);
}

std::string describe(const std::string& path, int error) {
    return "cannot write " + path + ": " + std::strerror(error);
}

}  // namespace

OutputFile::OutputFile(FILE* stream, std::string target, std::string temporary)
    : stream_(stream), target_(std::move(target)), temporary_(std::move(temporary)) {}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : stream_(other.stream_), target_(std::move(other.target_)), temporary_(std::move(other.temporary_)) {
    other.stream_ = nullptr;
    other.temporary_.clear();
    other.target_.clear();
}

OutputFile::~OutputFile() { discard(); }

std::optional<OutputFile> OutputFile::create(const std::string& path, std::string& error) {
    struct stat status {};
    if (path.empty() || path.back() == '/' || (stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode))) {
        error = describe(path, EISDIR);
        return std::nullopt;
    }
    std::string pattern = folderOf(path) + "/." + baseName(path) + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int descriptor = mkstemp(name.data());
    if (descriptor < 0) {
        error = describe(path, errno);
        return std::nullopt;
    }
    applyUmask(descriptor);
    FILE* stream = fdopen(descriptor, "w+b");
    if (stream == nullptr) {
        error = describe(path, errno);
        close(descriptor);
        unlink(name.data());
        return std::nullopt;
    }
    return OutputFile(stream, path, std::string(name.data()));
}

OutputFile OutputFile::standardOutput() { return OutputFile(stdout, std::string(), std::string()); }

bool OutputFile::commit(std::string& error) {
    if (isStandardOutput()) {
        if (std::fflush(stream_) != 0) {
            error = describe("standard output", errno);
            return false;
        }
        return true;
    }
    const bool flushed = std::fflush(stream_) == 0 && fsync(fileno(stream_)) == 0;
    const int flushError = errno;
    const bool closed = std::fclose(stream_) == 0;
    stream_ = nullptr;
    if (!flushed || !closed) {
        error = describe(target_, flushed ? errno : flushError);
        discard();
        return false;
    }
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        error = describe(target_, errno);
        discard();
        return false;
    }
    temporary_.clear();
    return true;
}

void OutputFile::discard() {
    if (isStandardOutput()) return;
    if (stream_ != nullptr) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    if (!temporary_.empty()) {
        unlink(temporary_.c_str());
        temporary_.clear();
    }
}

}  // namespace kr4v::tool
