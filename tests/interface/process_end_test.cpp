// A front end that ends its process while a scan runs (returning from main,
// or calling exit) ends with its own status: the driver stops the scan and
// its reader on the way out instead of aborting the process.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <string>

extern char** environ;

namespace kr4v::testing {
namespace {

// Runs the child front end; returns its wait status.
int runChild(const char* how) {
    char program[] = KR4V_SCAN_EXIT_CHILD;
    std::string argument = how;
    char* argv[] = {program, argument.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return status;
}

TEST(ProcessEndTest, AFrontEndThatEndsDuringAScanExitsWithItsOwnStatus) {
    struct Case {
        const char* how;
        int status;
    };
    for (const Case c : {Case{"return", 17}, Case{"exit", 19}}) {
        SCOPED_TRACE(c.how);
        const int status = runChild(c.how);
        ASSERT_NE(status, -1);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), c.status);
    }
}

}  // namespace
}  // namespace kr4v::testing
