#pragma once
// FakeClock: time that only moves when someone sleeps or a wait times out,
// installed as the library clock for the lifetime of a ScopedFakeClock. A
// timed wait still gives other threads a short real moment to make its
// condition true before it declares the time-out, so device threads keep
// working under it.

#include <atomic>
#include <cstdint>

#include "platform/clock.h"
#include "support/fake_clock.h"

namespace kr4v::testing {

class FakeClock final : public platform::Clock {
public:
    uint64_t nowMs() override;
    void sleepMs(uint32_t ms) override;
    bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                   const std::function<bool()>& ready, uint32_t timeoutMs) override;
    bool waitWhileEquals(const std::atomic<int32_t>& word, int32_t value,
                         uint32_t timeoutMs) override;
    void advanceMs(uint64_t ms);
    uint64_t totalSleptMs() const { return slept_.load(); }
    uint32_t sleepCalls() const { return sleepCalls_.load(); }

private:
    std::atomic<uint64_t> now_{1'000'000};
    std::atomic<uint64_t> slept_{0};
    std::atomic<uint32_t> sleepCalls_{0};
};

// RAII: a FakeClock installed for the lifetime of the object.
class ScopedFakeClock {
public:
    ScopedFakeClock() { platform::setClock(&fake_); }
    ~ScopedFakeClock() { platform::setClock(nullptr); }
    ScopedFakeClock(const ScopedFakeClock&) = delete;
    ScopedFakeClock& operator=(const ScopedFakeClock&) = delete;
    FakeClock& operator*() { return fake_; }
    FakeClock* operator->() { return &fake_; }

private:
    FakeClock fake_;
};

}  // namespace kr4v::testing
