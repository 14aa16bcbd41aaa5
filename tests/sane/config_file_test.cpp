// The configuration file and where it is looked for.
#include <gtest/gtest.h>

#include <sstream>

#include "sane/config_file.h"

namespace kr4v::sane {
namespace {

// Blank lines and text after # are skipped, and leading spaces are ignored. The colour line adds
// no scanner and leaves the system folder as set.
TEST(ConfigFileTest, ReadsVirtualScannersAndTheSystemFolder) {
    std::istringstream text(
        "# a comment\n"
        "\n"
        "virtual\n"
        "  virtual document=grey:0.5,seed=3   # trailing comment\n"
        "system-folder /opt/kr4v/windows\n"
        "colour purple\n");
    const BackendConfig config = parseConfig(text);
    ASSERT_EQ(config.virtualScanners.size(), 2u);
    // A bare virtual line still counts as a scanner, with an empty option string.
    EXPECT_EQ(config.virtualScanners[0], "");
    EXPECT_EQ(config.virtualScanners[1], "document=grey:0.5,seed=3");
    EXPECT_EQ(config.systemFolder, "/opt/kr4v/windows");
}

// One value of SANE_CONFIG_DIR (null when unset) and the folders expected to be searched for it,
// in order.
struct FolderCase {
    const char* saneConfigDir;
    std::vector<std::string> folders;
};

class ConfigFolderTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(ConfigFolderTest, FollowsSaneConfigDir) {
    // The second argument is the default folder that the list falls back to.
    EXPECT_EQ(configFolders(GetParam().saneConfigDir, "/etc/sane.d"), GetParam().folders);
}

// The variable is split on colons. Null or empty gives only the default, and a trailing colon
// appends the default after the listed folders.
INSTANTIATE_TEST_SUITE_P(Lists, ConfigFolderTest,
                         ::testing::Values(FolderCase{nullptr, {"/etc/sane.d"}}, FolderCase{"", {"/etc/sane.d"}},
                                           FolderCase{"/a", {"/a"}}, FolderCase{"/a:/b", {"/a", "/b"}},
                                           FolderCase{"/a:", {"/a", "/etc/sane.d"}}));

}  // namespace
}  // namespace kr4v::sane
