/*
 * Carries out the slot hand-off. setSlotState publishes a state and wakes a waiter, while
 * freeAllSlots and wakeAllSlotWaiters sweep all 600 states. waitForSlots sleeps on the first state
 * that still holds the value waited on, then checks the stop and failure flags and, when asked,
 * the reader flag. It repeats until no state holds that value.
 */
#include "imaging/line_slots.h"

#include "imaging/slot_wait.h"

namespace kr4v {

namespace {

// The first of `states` that still holds `value`, or null.
const std::atomic<int32_t>* firstHolding(std::initializer_list<const std::atomic<int32_t>*> states,
                                         int32_t value) {
    for (const std::atomic<int32_t>* state : states) {
        // The acquire load pairs with the release store of setSlotState, so the slot's bytes are
        // visible once the state is seen.
        if (state->load(std::memory_order_acquire) == value) return state;
    }
    return nullptr;
}

template <typename Fn>
void forEachSlotState(ScanSession& s, Fn fn) {
    for (auto* ring : {&s.slotFreeRed, &s.slotFreeGreen, &s.slotFreeBlue}) {
        for (std::atomic<int32_t>& state : *ring) fn(state);
    }
}

}  // namespace

void setSlotState(std::atomic<int32_t>& state, int32_t value) { publishWord(state, value); }

void freeAllSlots(ScanSession& session) {
    // Plain release stores that wake no one.
    forEachSlotState(session, [](std::atomic<int32_t>& state) { state.store(kSlotFree, std::memory_order_release); });
}

void wakeAllSlotWaiters(ScanSession& session) {
    forEachSlotState(session, [](std::atomic<int32_t>& state) { wakeWaiters(state); });
}

SlotWait waitForSlots(const ScanSession& s,
                      std::initializer_list<const std::atomic<int32_t>*> states, int32_t whileValue,
                      bool needReader) {
    // Each pass scans the states again from the first one.
    while (const std::atomic<int32_t>* pending = firstHolding(states, whileValue)) {
        waitWhileEquals(*pending, whileValue, kSlotWaitMs);
        if (s.stopRequested.load(std::memory_order_acquire) == 1) return SlotWait::Stopped;
        if (s.scanFailed.load(std::memory_order_acquire) != 0) return SlotWait::Failed;
        if (needReader && s.readerActive.load(std::memory_order_acquire) == 0) {
            // The states are checked once more because the reader may have published the last line
            // just before it cleared readerActive.
            return firstHolding(states, whileValue) ? SlotWait::NoReader : SlotWait::Ready;
        }
    }
    return SlotWait::Ready;
}

}  // namespace kr4v
