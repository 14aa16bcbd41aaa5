// The kernel wait on a state word: it returns at once when the word already
// changed, is woken by the side that changes it, and is bounded.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "imaging/slot_wait.h"
#include "platform/clock.h"
#include "support/fake_clock.h"

namespace kr4v::testing {
namespace {

TEST(SlotWait, ChangedWordReturnsAtOnceAndUnchangedWordTimesOut) {
    kr4v::testing::ScopedFakeClock fake;
    std::atomic<int32_t> word{1};
    const uint64_t start = fake->nowMs();
    EXPECT_TRUE(waitWhileEquals(word, 0, 100));
    EXPECT_EQ(fake->nowMs(), start) << "no time passes for a word that already changed";

    EXPECT_FALSE(waitWhileEquals(word, 1, 100));
    EXPECT_EQ(fake->nowMs(), start + 100) << "a timed-out wait takes its whole bound";
}

// Two threads pass a counter back and forth, each waiting with a bound far
// longer than the test's time-out: the exchange only finishes if every
// change wakes the other side.
TEST(SlotWait, EveryChangeWakesTheWaiter) {
    std::atomic<int32_t> word{0};
    constexpr int32_t kHandOffs = 2000;
    constexpr uint32_t kNeverMs = 600'000;
    auto player = [&word](int32_t first) {
        for (int32_t turn = first; turn < kHandOffs; turn += 2) {
            int32_t seen;
            while ((seen = word.load(std::memory_order_acquire)) != turn) {
                waitWhileEquals(word, seen, kNeverMs);
            }
            publishWord(word, turn + 1);
        }
    };
    std::thread odd(player, 1);
    player(0);
    odd.join();
    EXPECT_EQ(word.load(), kHandOffs);
}

}  // namespace
}  // namespace kr4v::testing
