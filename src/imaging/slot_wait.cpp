#include "imaging/slot_wait.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <ctime>

#include "platform/clock.h"

namespace kr4v {

namespace {

static_assert(sizeof(std::atomic<int32_t>) == sizeof(int32_t),
              "the kernel waits on the atomic's own 32-bit word");
static_assert(std::atomic<int32_t>::is_always_lock_free);

// Real time a wait may take under a fake clock before it counts as timed out.
constexpr uint32_t kFakeGraceMs = 20;

uint32_t* kernelWord(const std::atomic<int32_t>& word) {
    // The kernel only compares and queues on the address; it never writes.
    return reinterpret_cast<uint32_t*>(const_cast<std::atomic<int32_t>*>(&word));
}

void futexWait(const std::atomic<int32_t>& word, int32_t value, std::chrono::nanoseconds left) {
    timespec timeout{};
    timeout.tv_sec = static_cast<time_t>(left.count() / 1'000'000'000);
    timeout.tv_nsec = static_cast<long>(left.count() % 1'000'000'000);
    // EAGAIN (the word already changed), EINTR and ETIMEDOUT all send the
    // caller back to look at the word.
    syscall(SYS_futex, kernelWord(word), FUTEX_WAIT_PRIVATE, static_cast<uint32_t>(value),
            &timeout, nullptr, 0);
}

platform::FakeClock* fakeClock() {
    return dynamic_cast<platform::FakeClock*>(&platform::clock());
}

}  // namespace

bool waitWhileEquals(const std::atomic<int32_t>& word, int32_t value, uint32_t timeoutMs) {
    if (word.load(std::memory_order_acquire) != value) return true;
    platform::FakeClock* fake = fakeClock();
    const uint32_t realMs = fake && timeoutMs > kFakeGraceMs ? kFakeGraceMs : timeoutMs;
    using std::chrono::steady_clock;
    const auto deadline = steady_clock::now() + std::chrono::milliseconds(realMs);
    while (word.load(std::memory_order_acquire) == value) {
        const auto left = deadline - steady_clock::now();
        if (left <= std::chrono::nanoseconds::zero()) {
            if (fake) fake->advanceMs(timeoutMs);
            return false;
        }
        futexWait(word, value, left);
    }
    return true;
}

void wakeWaiters(const std::atomic<int32_t>& word) {
    syscall(SYS_futex, kernelWord(word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

void publishWord(std::atomic<int32_t>& word, int32_t value) {
    word.store(value, std::memory_order_release);
    wakeWaiters(word);
}

}  // namespace kr4v
