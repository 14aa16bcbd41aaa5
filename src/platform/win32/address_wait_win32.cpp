// The address wait on Windows, with kernel32 alone: a fixed table of parking
// places (a slim reader/writer lock and a condition variable each), chosen
// by the word's address. Several words may share a place; a waiter woken for
// another word looks at its own word again and sleeps on.
//
// No wake-up is lost: the waiter compares the word while it holds the
// place's lock and gives the lock up only as it falls asleep; the waker
// changes the word first, then passes through the same lock before it wakes
// the place, so it either finds the waiter asleep or the waiter finds the
// new value.
#include <windows.h>

#include <cstdint>

#include "platform/address_wait.h"

namespace kr4v::platform {

namespace {

struct ParkingPlace {
    SRWLOCK lock = SRWLOCK_INIT;
    CONDITION_VARIABLE changed = CONDITION_VARIABLE_INIT;
};

constexpr size_t kPlaces = 64;

ParkingPlace& placeOf(const std::atomic<int32_t>& word) {
    static ParkingPlace places[kPlaces];
    const auto address = reinterpret_cast<uintptr_t>(&word);
    return places[(address / sizeof(int32_t)) % kPlaces];
}

}  // namespace

void waitOnAddress(const std::atomic<int32_t>& word, int32_t value, uint32_t timeoutMs) {
    ParkingPlace& place = placeOf(word);
    AcquireSRWLockExclusive(&place.lock);
    if (word.load(std::memory_order_acquire) == value) {
        // INFINITE is not a bound; one millisecond less is.
        const DWORD ms = timeoutMs == INFINITE ? INFINITE - 1 : timeoutMs;
        SleepConditionVariableSRW(&place.changed, &place.lock, ms, 0);
    }
    ReleaseSRWLockExclusive(&place.lock);
}

void wakeAddress(const std::atomic<int32_t>& word) {
    ParkingPlace& place = placeOf(word);
    AcquireSRWLockExclusive(&place.lock);
    ReleaseSRWLockExclusive(&place.lock);
    WakeAllConditionVariable(&place.changed);
}

}  // namespace kr4v::platform
