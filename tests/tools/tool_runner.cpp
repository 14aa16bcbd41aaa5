/*
 * Spawns the built kr4v-scan, named by KR4V_SCAN_TOOL, with standard input from /dev/null,
 * standard output to a given file or /dev/null, and standard error to a temporary file that
 * waitForTool reads back and deletes. runTool joins the two steps; startTool and waitForTool can
 * also be called apart, so a caller can act while the tool runs. ScratchFolder makes a folder
 * under /tmp with mkdtemp and deletes its whole tree in its destructor.
 */
#include "tool_runner.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace kr4v::tool::testing {

namespace {

// Children go first because rmdir fails on a folder that is not empty. Any entry not typed DT_DIR
// is unlinked, so a link to a folder is removed rather than followed.
void removeTree(const std::string& path) {
    if (DIR* dir = opendir(path.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            const std::string child = path + "/" + name;
            if (entry->d_type == DT_DIR) {
                removeTree(child);
            } else {
                unlink(child.c_str());
            }
        }
        closedir(dir);
    }
    rmdir(path.c_str());
}

}  // namespace

ScratchFolder::ScratchFolder() {
    char pattern[] = "/tmp/kr4v_scan_e2e_XXXXXX";
    // mkdtemp fills in the XXXXXX of the pattern in place; if it fails, path_ stays empty and the
    // destructor removes nothing.
    if (mkdtemp(pattern) != nullptr) path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    if (!path_.empty()) removeTree(path_);
}

std::vector<std::string> ScratchFolder::entries() const {
    std::vector<std::string> names;
    if (DIR* dir = opendir(path_.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(dir);
    }
    // readdir gives no fixed order, so the names are sorted to compare against a fixed expected
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

pid_t startTool(const std::vector<std::string>& args, const std::string& stdoutPath,
                const std::string& stderrPath) {
    std::vector<std::string> argv = {KR4V_SCAN_TOOL};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    // posix_spawn takes non-const char pointers; these point into argv, which lives until the call
    // returns.
    for (std::string& arg : argv) pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO,
                                     stdoutPath.empty() ? "/dev/null" : stdoutPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = -1;
    // A failed spawn gives pid -1, which waitForTool does not wait on, so exitStatus stays -1
    // while the error file is still read.
    if (posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, pointers.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

ToolResult waitForTool(pid_t pid, const std::string& stderrPath) {
    ToolResult result;
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid) {
        // A signal becomes 128 plus its number, as a shell reports it: SIGSEGV (11) gives 139.
        result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::ifstream file(stderrPath);
    result.errorText.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    std::remove(stderrPath.c_str());
    return result;
}

ToolResult runTool(const std::vector<std::string>& args, const std::string& stdoutPath) {
    char pattern[] = "/tmp/kr4v_scan_stderr_XXXXXX";
    // mkstemp only creates the file under a unique name; the descriptor is closed at once because
    // the child reopens the file by name with O_TRUNC.
    const int descriptor = mkstemp(pattern);
    if (descriptor >= 0) close(descriptor);
    return waitForTool(startTool(args, stdoutPath, pattern), pattern);
}

}  // namespace kr4v::tool::testing
