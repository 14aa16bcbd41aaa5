#include "platform/system_paths.h"

#include <gtest/gtest.h>

#include "kr4vspi/kr4v_host.h"

namespace kr4v::platform {
namespace {

TEST(SystemPathsTest, HostPathTurnsBackslashesIntoSlashes) {
    EXPECT_EQ(hostPath("\\usr\\lib\\zqkr4v.ini"), "/usr/lib/zqkr4v.ini");
    EXPECT_EQ(hostPath("plain"), "plain");
}

TEST(SystemPathsTest, SystemFolderFollowsTheHostSetting) {
    kr4v_set_system_folder("/tmp/sys/");
    EXPECT_EQ(systemFolder(), "\\tmp\\sys");
    EXPECT_EQ(hostPath(systemFolder() + "\\system32\\drivers\\du4raz.aro"),
              "/tmp/sys/system32/drivers/du4raz.aro");
    kr4v_set_system_folder(nullptr);
    EXPECT_FALSE(systemFolder().empty());
}

TEST(SystemPathsTest, ModuleFolderIsTheFolderOfTheLoadedCode) {
    const std::string folder = moduleFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.front(), '\\');  // an absolute host path in driver syntax
    EXPECT_NE(folder.back(), '\\');
}

}  // namespace
}  // namespace kr4v::platform
