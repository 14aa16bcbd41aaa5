/*
 * Checks how paths move between the driver's backslash syntax and the host's, and which folders
 * the host reports. The system folder follows whatever kr4v_set_system_folder was last given, and
 * falls back to the default when it is given null. The module folder comes back as an absolute
 * driver-syntax path.
 */
#include "platform/system_paths.h"

#include <gtest/gtest.h>

#include "kr4vspi/kr4v_host.h"

namespace kr4v::platform {
namespace {

#ifdef _WIN32
TEST(SystemPathsTest, HostPathIsTheDriversOwnSyntax) {
    EXPECT_EQ(hostPath("C:\\Program Files\\zqkr4v.ini"), "C:\\Program Files\\zqkr4v.ini");
}
#else
TEST(SystemPathsTest, HostPathTurnsBackslashesIntoSlashes) {
    EXPECT_EQ(hostPath("\\usr\\lib\\zqkr4v.ini"), "/usr/lib/zqkr4v.ini");
    EXPECT_EQ(hostPath("plain"), "plain");
}
#endif

TEST(SystemPathsTest, SystemFolderFollowsTheHostSetting) {
    kr4v_set_system_folder("/tmp/sys/");
    // The slashes become backslashes and the trailing separator is dropped, so /tmp/sys/ reads
    // back as \tmp\sys.
    EXPECT_EQ(systemFolder(), "\\tmp\\sys");
    kr4v_set_system_folder(nullptr);
    EXPECT_FALSE(systemFolder().empty());
    EXPECT_EQ(systemFolder(), toDriverSyntax(defaultSystemFolder()));
}

// An absolute path in driver syntax: a drive and a backslash on Windows, a
// leading backslash elsewhere.
TEST(SystemPathsTest, ModuleFolderIsTheFolderOfTheLoadedCode) {
    const std::string folder = moduleFolder();
    ASSERT_FALSE(folder.empty());
#ifdef _WIN32
    ASSERT_GE(folder.size(), 3u);
    EXPECT_EQ(folder.substr(1, 2), ":\\");
#else
    EXPECT_EQ(folder.front(), '\\');
#endif
    // Neither platform keeps a trailing separator.
    EXPECT_NE(folder.back(), '\\');
}

}  // namespace
}  // namespace kr4v::platform
