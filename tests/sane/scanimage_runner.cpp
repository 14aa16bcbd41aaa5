/*
 * Creates a scratch folder with a kr4v.conf file, runs a program against it, and gathers what the
 * program did. The constructor writes the config, and the destructor deletes the folder. start
 * spawns the program with the folder-specific environment, stdin from /dev/null, and stdout and
 * stderr sent to files in the folder. wait polls for the end and then reads those files, so it
 * needs a pid from start on the same setup.
 */
#include "scanimage_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace kr4v::sane::testing {

SaneSetup::SaneSetup(const std::vector<std::string>& configLines) {
    char folderTemplate[] = "/tmp/kr4v-scanimage-XXXXXX";
    // If mkdtemp fails, folder_ stays empty, which the destructor treats as nothing to remove.
    if (mkdtemp(folderTemplate) != nullptr) folder_ = folderTemplate;
    std::ofstream config(file("kr4v.conf"));
    for (const std::string& line : configLines) config << line << "\n";
    config << "system-folder " << KR4V_BUILD_SYSTEM_FOLDER << "\n";
}

SaneSetup::~SaneSetup() {
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
}

pid_t SaneSetup::start(const std::string& program, const std::vector<std::string>& args) const {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        // rfind(prefix, 0) == 0 is a prefix test: it drops inherited values so the three appended
        // below are the only ones.
        if (entry.rfind("LD_LIBRARY_PATH=", 0) == 0 || entry.rfind("SANE_CONFIG_DIR=", 0) == 0 ||
            entry.rfind("KR4V_SANE_VIRTUAL_RECORD=", 0) == 0) {
            continue;
        }
        env.push_back(entry);
    }
    env.push_back(std::string("LD_LIBRARY_PATH=") + KR4V_SANE_LIB_DIR);
    env.push_back("SANE_CONFIG_DIR=" + folder_);
    env.push_back("KR4V_SANE_VIRTUAL_RECORD=" + recordPath());
    std::vector<char*> envp;
    // These pointers point into env's strings, so env must stay alive and unresized until
    // posix_spawn returns.
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    std::vector<std::string> argStrings = {program};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argStrings) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, file("stdout.txt").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, file("stderr.txt").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    // posix_spawn reports failure by its return value. Any failure makes pid -1, and wait then
    // returns the default result with exitStatus -1.
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

RunResult SaneSetup::wait(pid_t pid, int timeoutSeconds) const {
    RunResult result;
    if (pid < 0) return result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            result.timedOut = true;
            // The blocking waitpid reaps the killed child, so the status reads as SIGKILL:
            // exitStatus 128 + 9 = 137.
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // For example, exit(2) gives 2, and a child ended by SIGINT gives 130.
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.output = readFile(file("stdout.txt"));
    result.errors = readFile(file("stderr.txt"));
    return result;
}

std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace kr4v::sane::testing
