// A front end that ends its process while a scan runs (returning from main,
// or calling exit) ends with its own status: the driver stops the scan and
// its reader on the way out instead of aborting the process.
#include <gtest/gtest.h>

#include <string>

#ifdef _WIN32
#include <process.h>
#else
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;
#endif

namespace kr4v::testing {
namespace {

#ifdef _WIN32
// Runs the child front end; returns its exit status, or -1.
int runChild(const char* how, const char* pacing) {
    const intptr_t status = _spawnl(_P_WAIT, KR4V_SCAN_EXIT_CHILD, KR4V_SCAN_EXIT_CHILD, how, pacing, nullptr);
    return status < 0 ? -1 : static_cast<int>(status);
}
#else
// Runs the child front end; returns its exit status, or -1 when it could
// not be run or did not exit by itself.
int runChild(const char* how, const char* pacing) {
    char program[] = KR4V_SCAN_EXIT_CHILD;
    std::string argument = how;
    std::string pacingArgument = pacing;
    char* argv[] = {program, argument.data(), pacingArgument.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#endif

TEST(ProcessEndTest, AFrontEndThatEndsDuringAScanExitsWithItsOwnStatus) {
    struct Case {
        const char* how;
        int status;
    };
    for (const char* pacing : {"unpaced", "paced"}) {
        for (const Case c : {Case{"return", 17}, Case{"exit", 19}}) {
            SCOPED_TRACE(std::string(c.how) + ", " + pacing);
            EXPECT_EQ(runChild(c.how, pacing), c.status);
        }
    }
}

}  // namespace
}  // namespace kr4v::testing
