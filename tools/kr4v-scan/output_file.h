#pragma once
// Where the image goes.
//
// An ordinary file (or a symbolic link to one, followed to its target) is
// written under a temporary name in the target's folder and renamed over it
// only when the scan has succeeded: a failed or cancelled scan never leaves
// a partial image and never destroys an earlier file of the same name. An
// existing file keeps its permission bits.
//
// Anything else - standard output, /dev/stdout, a character device such as
// /dev/null, a FIFO - is opened and written directly: it is never renamed
// over or removed. A failed scan may have written part of an image there.

#include <cstdio>
#include <optional>
#include <string>

namespace kr4v::tool {

// Move-only; thread-bound.
class OutputFile {
public:
    // Opens `path` as above ("-" is standard output). nullopt with `error`
    // set ("cannot write PATH: reason") when it cannot be opened.
    static std::optional<OutputFile> open(const std::string& path, std::string& error);
    static OutputFile standardOutput();

    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&&) = delete;
    OutputFile(const OutputFile&) = delete;
    ~OutputFile();

    FILE* stream() const { return stream_; }
    // The name used in messages: the path given, or "standard output".
    const std::string& name() const { return name_; }
    // True when the stream can seek (a regular file).
    bool isSeekable() const;
    // The temporary file's path (empty when written directly); valid while
    // this object lives.
    const std::string& temporaryPath() const { return temporary_; }

    // Flushes and, for a temporary file, renames it to its target. false
    // with `error` set ("cannot write NAME: reason") when that fails; the
    // temporary file is then removed.
    bool commit(std::string& error);
    // Closes and removes the temporary file now (also done on destruction
    // without commit). A direct output is only closed.
    void discard();

private:
    OutputFile(FILE* stream, std::string name, std::string target, std::string temporary, bool owned);

    FILE* stream_ = nullptr;
    std::string name_;
    std::string target_;     // final path of a temporary file
    std::string temporary_;  // empty when written directly
    bool owned_ = false;     // the stream is ours to close
};

}  // namespace kr4v::tool
