/*
 * Supplies the steady real-time clock and one process-wide atomic pointer to the clock in use,
 * which the exported C port functions also call. Word waits loop on waitOnAddress until the word
 * changes or the deadline passes, so early wake-ups are absorbed.
 */
#include "platform/clock.h"

#include <chrono>

#include "kr4vspi/kr4v_port.h"
#include "platform/address_wait.h"
#include "platform/thread.h"

namespace kr4v::platform {

uint64_t RealClock::nowMs() {
    using namespace std::chrono;
    return static_cast<uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void RealClock::sleepMs(uint32_t ms) { sleepThread(ms); }

bool RealClock::waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                          const std::function<bool()>& ready, uint32_t timeoutMs) {
    return cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
}

bool RealClock::waitWhileEquals(const std::atomic<int32_t>& word, int32_t value,
                                uint32_t timeoutMs) {
    using std::chrono::steady_clock;
    const auto deadline = steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (word.load(std::memory_order_acquire) == value) {
        // Rounding up keeps waiting for any part of a millisecond left: 0.3 ms becomes a 1 ms wait
        // rather than an early timeout.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - steady_clock::now());
        if (left.count() <= 0) return false;
        waitOnAddress(word, value, static_cast<uint32_t>(left.count()));
    }
    return true;
}

namespace {
RealClock realClock;
std::atomic<Clock*> current{&realClock};
}  // namespace

Clock& clock() { return *current.load(std::memory_order_acquire); }

// The release store pairs with the acquire load in clock(), so another thread sees the installed
// clock fully built.
void setClock(Clock* c) { current.store(c ? c : &realClock, std::memory_order_release); }

}  // namespace kr4v::platform

extern "C" {
uint64_t kr4v_port_now_ms(void) { return kr4v::platform::clock().nowMs(); }
void kr4v_port_sleep_ms(uint32_t ms) { kr4v::platform::clock().sleepMs(ms); }
}
