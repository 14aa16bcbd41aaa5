#pragma once
// Runs Debian's scanimage (taken out of its package by the test fixture)
// on the test build of the back end that stands in for libsane.so.1, with a
// configuration of its own, and collects what it did.

#include <sys/types.h>

#include <string>
#include <vector>

namespace kr4v::sane::testing {

struct RunResult {
    int exitStatus = -1;  // the exit code, or 128 + the signal that ended it
    bool timedOut = false;
    std::string output;  // standard output
    std::string errors;  // standard error
};

// A scratch folder holding kr4v.conf with the given lines (the build's
// firmware folder is added), the record file and the output files; removed
// with everything in it.
class SaneSetup {
public:
    explicit SaneSetup(const std::vector<std::string>& configLines);
    ~SaneSetup();
    SaneSetup(const SaneSetup&) = delete;
    SaneSetup& operator=(const SaneSetup&) = delete;

    std::string file(const std::string& name) const { return folder_ + "/" + name; }
    std::string recordPath() const { return file("virtual-record.txt"); }

    // Starts `program` with `args`; its output goes to files of the folder.
    pid_t start(const std::string& program, const std::vector<std::string>& args) const;
    // Waits up to `timeoutSeconds` (then kills it) and collects the result.
    RunResult wait(pid_t pid, int timeoutSeconds) const;
    RunResult run(const std::string& program, const std::vector<std::string>& args, int timeoutSeconds = 120) const {
        return wait(start(program, args), timeoutSeconds);
    }

private:
    std::string folder_;
};

std::string readFile(const std::string& path);

}  // namespace kr4v::sane::testing
