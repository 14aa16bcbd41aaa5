#pragma once
// Where the image goes. A named file is written under a temporary name in
// its own folder and renamed into place only when the scan has succeeded,
// so a failed or cancelled scan never leaves a partial image (and never
// destroys an earlier file of the same name). Standard output is written
// directly.

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace kr4v::tool {

// Move-only; thread-bound.
class OutputFile {
public:
    // Creates the temporary file beside `path`. nullopt with `error` set when
    // the folder is not writable or `path` names a folder.
    static std::optional<OutputFile> create(const std::string& path, std::string& error);
    static OutputFile standardOutput();

    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&&) = delete;
    OutputFile(const OutputFile&) = delete;
    ~OutputFile();

    FILE* stream() const { return stream_; }
    bool isStandardOutput() const { return target_.empty(); }
    // The temporary file's path (empty for standard output); valid while
    // this object lives.
    const std::string& temporaryPath() const { return temporary_; }

    // Closes the file and renames it to its final name. false with `error`
    // set when that fails; the temporary file is then removed.
    bool commit(std::string& error);
    // Closes and removes the temporary file now (also done on destruction
    // without commit).
    void discard();

private:
    OutputFile(FILE* stream, std::string target, std::string temporary);

    FILE* stream_ = nullptr;
    std::string target_;
    std::string temporary_;
};

}  // namespace kr4v::tool
