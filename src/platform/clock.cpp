#include "platform/clock.h"

#include <chrono>
#include <thread>

#include "kr4vspi/kr4v_port.h"

namespace kr4v::platform {

uint64_t RealClock::nowMs() {
    using namespace std::chrono;
    return static_cast<uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void RealClock::sleepMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool RealClock::waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                          const std::function<bool()>& ready, uint32_t timeoutMs) {
    return cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
}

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
    const uint32_t graceMs = timeoutMs < 20 ? timeoutMs : 20;
    if (cv.wait_for(lock, std::chrono::milliseconds(graceMs), ready)) return true;
    now_.fetch_add(timeoutMs);
    return ready();
}

namespace {
RealClock realClock;
std::atomic<Clock*> current{&realClock};
}  // namespace

Clock& clock() { return *current.load(std::memory_order_acquire); }

void setClock(Clock* c) { current.store(c ? c : &realClock, std::memory_order_release); }

}  // namespace kr4v::platform

extern "C" {
uint64_t kr4v_port_now_ms(void) { return kr4v::platform::clock().nowMs(); }
void kr4v_port_sleep_ms(uint32_t ms) { kr4v::platform::clock().sleepMs(ms); }
}
