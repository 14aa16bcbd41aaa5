#pragma once
// Runs the built kr4v-scan as a user would and collects what it left: the
// exit status, its standard error and the files in its output folder.

#include <sys/types.h>

#include <string>
#include <vector>

namespace kr4v::tool::testing {

struct ToolResult {
    int exitStatus = -1;  // the program's exit code, or 128 + signal
    std::string errorText;
};

// A fresh folder for one run's output, removed with everything in it.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // Names of the entries, sorted (hidden ones included).
    std::vector<std::string> entries() const;

private:
    std::string path_;
};

// Starts the tool with `args`; standard output goes to `stdoutPath` (or
// /dev/null), standard error to `stderrPath`. Returns the process id.
pid_t startTool(const std::vector<std::string>& args, const std::string& stdoutPath,
                const std::string& stderrPath);
// Waits for a started tool and collects its result.
ToolResult waitForTool(pid_t pid, const std::string& stderrPath);
// Runs the tool to its end.
ToolResult runTool(const std::vector<std::string>& args, const std::string& stdoutPath = "");

}  // namespace kr4v::tool::testing
