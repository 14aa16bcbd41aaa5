#pragma once
// Waiting on a 32-bit state word shared with the other thread of a scan. The
// waiter sleeps in the kernel on the word's address and is woken by the side
// that changes the word, so a hand-off costs no polling; a bound on each wait
// lets the waiter look at the scan's stop and failure flags regularly.

#include <atomic>
#include <cstdint>

namespace kr4v {

// Waits while `word` holds `value`, at most `timeoutMs`. Returns true when the
// word no longer holds `value`, false when the time ran out first. The
// library clock does the waiting.
bool waitWhileEquals(const std::atomic<int32_t>& word, int32_t value, uint32_t timeoutMs);

// Wakes every thread waiting in waitWhileEquals on `word`. Call it after
// storing a new value.
void wakeWaiters(const std::atomic<int32_t>& word);

// Stores `value` with release ordering and wakes the waiters on `word`.
void publishWord(std::atomic<int32_t>& word, int32_t value);

}  // namespace kr4v
