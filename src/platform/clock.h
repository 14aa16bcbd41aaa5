#pragma once
// Time for the whole library: a monotonic millisecond clock, sleeps and timed
// waits go through one replaceable Clock, so a host (or a test) can run the
// driver on a clock of its own. The clock is process-wide, like the device
// port.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace kr4v::platform {

class Clock {
public:
    virtual ~Clock() = default;
    virtual uint64_t nowMs() = 0;
    virtual void sleepMs(uint32_t ms) = 0;
    // Waits on `cv` until `ready()` holds or `timeoutMs` has passed on this
    // clock. Returns ready(). `lock` holds the mutex of `cv`.
    virtual bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                           const std::function<bool()>& ready, uint32_t timeoutMs) = 0;
    // Waits while `word` holds `value`, at most `timeoutMs` on this clock.
    // Returns true when the word no longer holds `value`, false when the time
    // ran out first. The side that changes the word wakes the waiter with
    // wakeAddress (platform/address_wait.h).
    virtual bool waitWhileEquals(const std::atomic<int32_t>& word, int32_t value,
                                 uint32_t timeoutMs) = 0;
};

// Steady wall time.
class RealClock final : public Clock {
public:
    uint64_t nowMs() override;
    void sleepMs(uint32_t ms) override;
    bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                   const std::function<bool()>& ready, uint32_t timeoutMs) override;
    bool waitWhileEquals(const std::atomic<int32_t>& word, int32_t value,
                         uint32_t timeoutMs) override;
};

// The clock in use (a RealClock unless another was installed).
Clock& clock();
// Installs `c` (nullptr restores the real clock). Not for use while a scan runs.
void setClock(Clock* c);

inline void sleepMs(uint32_t ms) { clock().sleepMs(ms); }
inline uint64_t nowMs() { return clock().nowMs(); }

}  // namespace kr4v::platform
