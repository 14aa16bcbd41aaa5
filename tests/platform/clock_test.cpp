/*
 * Checks the swappable clock used by the platform layer: under ScopedFakeClock, time moves only
 * through sleeps and timed-out waits, the C port functions read the same clock, and leaving the
 * scope puts the previous clock back.
 */
#include "platform/clock.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include "kr4vspi/kr4v_port.h"

namespace kr4v::platform {
namespace {

using kr4v::testing::ScopedFakeClock;

TEST(ClockTest, FakeClockMovesOnlyWhenSleptOrTimedOut) {
    ScopedFakeClock fake;
    const uint64_t start = nowMs();
    sleepMs(100);
    kr4v_port_sleep_ms(5);
    // The two sleeps add up on the fake clock, 100 + 5 = 105 ms, and the port's own sleep is
    // counted as a sleep call too.
    EXPECT_EQ(nowMs() - start, 105u);
    EXPECT_EQ(kr4v_port_now_ms(), nowMs());
    EXPECT_EQ(fake->sleepCalls(), 2u);

    std::mutex m;
    std::condition_variable cv;
    std::unique_lock lock(m);
    // A predicate that never holds makes the wait time out, and the fake clock jumps by the whole
    // 12000 ms at once: 105 + 12000 = 12105.
    EXPECT_FALSE(clock().waitUntil(lock, cv, [] { return false; }, 12000));
    EXPECT_EQ(nowMs() - start, 12105u);
    // A predicate that already holds returns true at once, so the clock stays at 12105.
    EXPECT_TRUE(clock().waitUntil(lock, cv, [] { return true; }, 12000));
    EXPECT_EQ(nowMs() - start, 12105u);
}

TEST(ClockTest, RealClockIsRestored) {
    Clock* before = &clock();
    {
        ScopedFakeClock fake;
        EXPECT_NE(&clock(), before);
    }
    EXPECT_EQ(&clock(), before);
}

}  // namespace
}  // namespace kr4v::platform
