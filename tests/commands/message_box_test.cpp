// The host's message sink and the system's fallback (stderr, or the
// message box on Windows).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kr4vspi/kr4v_host.h"
#include "platform/message_box.h"

namespace kr4v {
namespace {

struct Seen {
    void* ctx;
    void* owner;
    std::string text, caption;
};

std::vector<Seen> seen;

void sink(void* ctx, void* owner, const char* text, const char* caption) {
    seen.push_back({ctx, owner, text, caption});
}

TEST(MessageBox, GoesToTheHostsSinkOrElseToTheSystem) {
    seen.clear();
    int ctx = 0, owner = 0;
    kr4v_set_message_sink(&sink, &ctx);
    platform::showMessage(&owner, "ProcessCommandSetStartScan() Fail!", "VIZ.LIB");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].ctx, &ctx);
    EXPECT_EQ(seen[0].owner, &owner);
    EXPECT_EQ(seen[0].text, "ProcessCommandSetStartScan() Fail!");
    EXPECT_EQ(seen[0].caption, "VIZ.LIB");

    kr4v_set_message_sink(nullptr, nullptr);
#ifdef _WIN32
    // The system's message box; a test run has no one to press OK, and
    // without a desktop the box returns at once.
    platform::showMessage(nullptr, "text", "VIZ.LIB");
#else
    ::testing::internal::CaptureStderr();
    platform::showMessage(nullptr, "text", "VIZ.LIB");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "VIZ.LIB: text\n");
#endif
    EXPECT_EQ(seen.size(), 1u);
}

}  // namespace
}  // namespace kr4v
