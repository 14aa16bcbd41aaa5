#pragma once
// Time for the whole library: a monotonic millisecond clock, sleeps and timed
// waits go through one replaceable Clock so tests can run on a fake one.

#include <condition_variable>
#include <atomic>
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
};

// Steady wall time.
class RealClock final : public Clock {
public:
    uint64_t nowMs() override;
    void sleepMs(uint32_t ms) override;
    bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                   const std::function<bool()>& ready, uint32_t timeoutMs) override;
};

// Time that only moves when someone sleeps or a wait times out. A timed wait
// still gives other threads a short real moment to make `ready()` true before
// it declares the time-out, so device threads keep working under it.
class FakeClock final : public Clock {
public:
    uint64_t nowMs() override;
    void sleepMs(uint32_t ms) override;
    bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                   const std::function<bool()>& ready, uint32_t timeoutMs) override;
    void advanceMs(uint64_t ms);
    uint64_t totalSleptMs() const { return slept_.load(); }
    uint32_t sleepCalls() const { return sleepCalls_.load(); }

private:
    std::atomic<uint64_t> now_{1'000'000};
    std::atomic<uint64_t> slept_{0};
    std::atomic<uint32_t> sleepCalls_{0};
};

// The clock in use (a RealClock unless a test installed another).
Clock& clock();
// Installs `c` (nullptr restores the real clock). Not for use while a scan runs.
void setClock(Clock* c);

// RAII: a FakeClock installed for the lifetime of the object.
class ScopedFakeClock {
public:
    ScopedFakeClock() { setClock(&fake_); }
    ~ScopedFakeClock() { setClock(nullptr); }
    ScopedFakeClock(const ScopedFakeClock&) = delete;
    ScopedFakeClock& operator=(const ScopedFakeClock&) = delete;
    FakeClock& operator*() { return fake_; }
    FakeClock* operator->() { return &fake_; }

private:
    FakeClock fake_;
};

inline void sleepMs(uint32_t ms) { clock().sleepMs(ms); }
inline uint64_t nowMs() { return clock().nowMs(); }

}  // namespace kr4v::platform
