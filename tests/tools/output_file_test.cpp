// The output file appears under its name only on commit; failures leave
// nothing behind and keep an earlier file of the same name.

#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "output_file.h"

namespace kr4v::tool {
namespace {

// Each test gets a fresh directory from mkdtemp. TearDown removes every entry in it, restores the
// directory's mode in case a test changed it, then removes the directory itself.
class OutputFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kr4v_output_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override {
        for (const std::string& name : entries()) std::remove((folder_ + "/" + name).c_str());
        chmod(folder_.c_str(), 0700);
        rmdir(folder_.c_str());
    }
    // Lists the names in the folder apart from . and .., so tests can prove no temporary file was
    // left behind.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        if (DIR* dir = opendir(folder_.c_str())) {
            while (dirent* entry = readdir(dir)) {
                const std::string name = entry->d_name;
                if (name != "." && name != "..") names.push_back(name);
            }
            closedir(dir);
        }
        return names;
    }
    static std::string contents(const std::string& path) {
        std::ifstream file(path);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }
    std::string folder_;
};

TEST_F(OutputFileTest, CommitRenamesTheTemporaryFileIntoPlace) {
    const std::string target = folder_ + "/page.png";
    std::string error;
    auto output = OutputFile::open(target, error);
    ASSERT_TRUE(output) << error;
    std::fputs("image", output->stream());
    // The bytes already written must not be visible under the target's name until commit.
    EXPECT_EQ(access(target.c_str(), F_OK), -1) << "visible before commit";
    ASSERT_TRUE(output->commit(error)) << error;
    EXPECT_EQ(contents(target), "image");
    // After commit only the target remains, so the temporary file was moved into place rather than
    // left beside it.
    EXPECT_EQ(entries(), std::vector<std::string>{"page.png"});
    struct stat status {};
    ASSERT_EQ(stat(target.c_str(), &status), 0);
    // mkstemp creates files with mode 0600. A file that did not exist before must end up readable
    // by group or others.
    EXPECT_NE(status.st_mode & 0044, 0u) << "created private, like mkstemp's own mode";
}

TEST_F(OutputFileTest, WithoutCommitNothingStaysAndAnEarlierFileIsKept) {
    const std::string target = folder_ + "/page.png";
    std::ofstream(target) << "earlier";
    std::string error;
    {
        // The output is destroyed at the end of this scope without commit.
        auto output = OutputFile::open(target, error);
        ASSERT_TRUE(output) << error;
        std::fputs("partial", output->stream());
    }
    EXPECT_EQ(contents(target), "earlier");
    // The earlier contents survive, and no temporary file is left in the folder.
    EXPECT_EQ(entries(), std::vector<std::string>{"page.png"});
}

TEST_F(OutputFileTest, AnEarlierFileKeepsItsPermissionBits) {
    const std::string target = folder_ + "/page.png";
    std::ofstream(target) << "earlier";
    // The mode is masked with 07777 below, so the earlier file's 0640 must come through exactly,
    // including the special bits being clear.
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    std::string error;
    auto output = OutputFile::open(target, error);
    ASSERT_TRUE(output) << error;
    std::fputs("image", output->stream());
    ASSERT_TRUE(output->commit(error)) << error;
    struct stat status {};
    ASSERT_EQ(stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(contents(target), "image");
}

// The link stays a link; its target gets the image, also when the link
// names a file that does not exist yet.
TEST_F(OutputFileTest, ASymbolicLinkIsFollowedToItsTarget) {
    // The folder persists across both passes, so the link and its target are removed first.
    for (const bool targetExists : {true, false}) {
        const std::string target = folder_ + "/real.png";
        const std::string link = folder_ + "/out.png";
        std::remove(target.c_str());
        std::remove(link.c_str());
        if (targetExists) std::ofstream(target) << "earlier";
        // The link target is relative, so it resolves inside the link's own folder.
        ASSERT_EQ(symlink("real.png", link.c_str()), 0);
        std::string error;
        auto output = OutputFile::open(link, error);
        ASSERT_TRUE(output) << error;
        EXPECT_TRUE(output->isSeekable());
        std::fputs("image", output->stream());
        ASSERT_TRUE(output->commit(error)) << error;
        struct stat status {};
        // lstat looks at the link itself. Renaming a file over the link's path would have turned
        // it into a regular file.
        ASSERT_EQ(lstat(link.c_str(), &status), 0);
        EXPECT_TRUE(S_ISLNK(status.st_mode)) << "exists " << targetExists;
        EXPECT_EQ(contents(target), "image") << "exists " << targetExists;
    }
}

TEST_F(OutputFileTest, RefusesAMissingFolderAFolderAsTargetAndAnUnwritableFolder) {
    // Three refusals: a parent folder that does not exist, an existing folder given as the target,
    // and the same folder named with a trailing slash.
    std::vector<std::string> targets = {folder_ + "/missing/page.png", folder_, folder_ + "/"};
    if (geteuid() != 0) {  // root writes anywhere
        chmod(folder_.c_str(), 0500);
        targets.push_back(folder_ + "/page.png");
    }
    for (const std::string& target : targets) {
        std::string error;
        EXPECT_FALSE(OutputFile::open(target, error)) << target;
        // Every refusal's message must contain "cannot write".
        EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace kr4v::tool
