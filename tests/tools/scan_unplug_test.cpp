// The scanner unplugged part-way through a scan: the tool reports a failed
// scan with its own status and leaves no file. Runs the tool's code in
// this process so the test can pull the virtual scanner's plug.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <future>
#include <thread>

#include "emulator/virtual_scanner.h"
#include "scan_job.h"
#include "tool_runner.h"

namespace kr4v::tool {
namespace {

constexpr int kIdsToSearch = 64;

// Rows have reached the temporary image file.
bool rowsWritten(const testing::ScratchFolder& folder) {
    for (const std::string& name : folder.entries()) {
        struct stat status {};
        if (stat(folder.file(name).c_str(), &status) == 0 && status.st_size > 20000) return true;
    }
    return false;
}

bool unplugAttachedScanner() {
    for (int id = 0; id < kIdsToSearch; ++id) {
        if (virt::VirtualScanner::find(id) != nullptr) return virt::VirtualScanner::detach(id);
    }
    return false;
}

TEST(ScanTool, UnplugPartWayFailsTheScanAndLeavesNoFile) {
    testing::ScratchFolder folder;
    ScanOptions options;
    options.virtualGiven = true;
    // Lines at a sensor's pace, so the plug is pulled while rows still
    // come (an unpaced scanner may have delivered them all by then).
    options.virtualOptions = "paced=1,min-line-us=1000";
    options.resolution = 150;
    options.quiet = true;
    options.output = folder.file("page.png");
    options.outputGiven = true;
    auto scan = std::async(std::launch::async, [&] { return runScanTool(options); });
    bool writing = false;
    for (int i = 0; i < 1200 && !writing; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        writing = rowsWritten(folder);
    }
    ASSERT_TRUE(writing);
    ASSERT_TRUE(unplugAttachedScanner());
    ASSERT_EQ(scan.wait_for(std::chrono::seconds(120)), std::future_status::ready) << "the tool must not hang";
    EXPECT_EQ(scan.get(), ExitStatus::scanFailed);
    EXPECT_TRUE(folder.entries().empty());
}

}  // namespace
}  // namespace kr4v::tool
