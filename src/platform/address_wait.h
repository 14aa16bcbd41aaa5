#pragma once
// Sleeping on a 32-bit word in memory until another thread changes it: the
// host's address wait (a futex on Linux, condition variables on Windows).
// The waiter names the value it saw; a change of the word, a wake-up or the
// time running out ends the wait, and the caller looks at the word again.
// One routine per host (platform/posix, platform/win32).

#include <atomic>
#include <cstdint>

namespace kr4v::platform {

// Sleeps while `word` holds `value`, at most `timeoutMs` of real time. May
// return early (a wake-up, a signal); the caller checks the word.
void waitOnAddress(const std::atomic<int32_t>& word, int32_t value, uint32_t timeoutMs);

// Wakes every thread sleeping in waitOnAddress on `word`.
void wakeAddress(const std::atomic<int32_t>& word);

}  // namespace kr4v::platform
