#include "support/fake_clock.h"

#include <chrono>
#include <thread>

namespace kr4v::testing {

namespace {
// Real time a timed wait grants other threads before it counts as timed out.
constexpr uint32_t kGraceMs = 20;
}  // namespace

uint64_t FakeClock::nowMs() { return now_.load(); }

void FakeClock::sleepMs(uint32_t ms) {
    sleepCalls_.fetch_add(1);
    slept_.fetch_add(ms);
    now_.fetch_add(ms);
    std::this_thread::yield();
}

void FakeClock::advanceMs(uint64_t ms) { now_.fetch_add(ms); }

bool FakeClock::waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                          const std::function<bool()>& ready, uint32_t timeoutMs) {
    if (ready()) return true;
    // A short real grace period, then the whole time-out passes at once.
    const uint32_t graceMs = timeoutMs < kGraceMs ? timeoutMs : kGraceMs;
    if (cv.wait_for(lock, std::chrono::milliseconds(graceMs), ready)) return true;
    now_.fetch_add(timeoutMs);
    return ready();
}

bool FakeClock::waitWhileEquals(const std::atomic<int32_t>& word, int32_t value,
                                uint32_t timeoutMs) {
    if (word.load(std::memory_order_acquire) != value) return true;
    platform::RealClock real;
    if (real.waitWhileEquals(word, value, timeoutMs < kGraceMs ? timeoutMs : kGraceMs)) return true;
    now_.fetch_add(timeoutMs);
    return false;
}

}  // namespace kr4v::testing
