/*
 * Routes waits and wakes on a scan's shared state word to the platform layer.
 */
#include "imaging/slot_wait.h"

#include "platform/address_wait.h"
#include "platform/clock.h"

namespace kr4v {

bool waitWhileEquals(const std::atomic<int32_t>& word, int32_t value, uint32_t timeoutMs) {
    return platform::clock().waitWhileEquals(word, value, timeoutMs);
}

void wakeWaiters(const std::atomic<int32_t>& word) { platform::wakeAddress(word); }

void publishWord(std::atomic<int32_t>& word, int32_t value) {
    // The store comes before the wake, so a woken waiter finds the value changed.
    word.store(value, std::memory_order_release);
    wakeWaiters(word);
}

}  // namespace kr4v
