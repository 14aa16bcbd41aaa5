// The address wait on Linux: the kernel's futex on the word's own address.
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <ctime>

#include "platform/address_wait.h"

namespace kr4v::platform {

namespace {

static_assert(sizeof(std::atomic<int32_t>) == sizeof(int32_t),
              "the kernel waits on the atomic's own 32-bit word");
static_assert(std::atomic<int32_t>::is_always_lock_free);

uint32_t* kernelWord(const std::atomic<int32_t>& word) {
    // The kernel only compares and queues on the address; it never writes.
    return reinterpret_cast<uint32_t*>(const_cast<std::atomic<int32_t>*>(&word));
}

}  // namespace

void waitOnAddress(const std::atomic<int32_t>& word, int32_t value, uint32_t timeoutMs) {
    timespec timeout{};
    timeout.tv_sec = static_cast<time_t>(timeoutMs / 1000);
    timeout.tv_nsec = static_cast<long>(timeoutMs % 1000) * 1'000'000;
    // EAGAIN (the word already changed), EINTR and ETIMEDOUT all send the
    // caller back to look at the word.
    syscall(SYS_futex, kernelWord(word), FUTEX_WAIT_PRIVATE, static_cast<uint32_t>(value),
            &timeout, nullptr, 0);
}

void wakeAddress(const std::atomic<int32_t>& word) {
    syscall(SYS_futex, kernelWord(word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

}  // namespace kr4v::platform
