#include "imaging/line_slots.h"

#include "imaging/slot_wait.h"
#include "interface/scanner_state.h"

namespace kr4v {

namespace {

// The first of `states` that still holds `value`, or null.
const std::atomic<int32_t>* firstHolding(std::initializer_list<const std::atomic<int32_t>*> states,
                                         int32_t value) {
    for (const std::atomic<int32_t>* state : states) {
        if (state->load(std::memory_order_acquire) == value) return state;
    }
    return nullptr;
}

template <typename Fn>
void forEachSlotState(Fn fn) {
    for (auto* ring : {&scannerState.slotFreeRed, &scannerState.slotFreeGreen,
                       &scannerState.slotFreeBlue}) {
        for (std::atomic<int32_t>& state : *ring) fn(state);
    }
}

}  // namespace

void setSlotState(std::atomic<int32_t>& state, int32_t value) { publishWord(state, value); }

void freeAllSlots() {
    forEachSlotState([](std::atomic<int32_t>& state) { state.store(kSlotFree, std::memory_order_release); });
}

void wakeAllSlotWaiters() {
    forEachSlotState([](std::atomic<int32_t>& state) { wakeWaiters(state); });
}

SlotWait waitForSlots(std::initializer_list<const std::atomic<int32_t>*> states,
                      int32_t whileValue, bool needReader) {
    const ScannerState& s = scannerState;
    while (const std::atomic<int32_t>* pending = firstHolding(states, whileValue)) {
        waitWhileEquals(*pending, whileValue, kSlotWaitMs);
        if (s.stopRequested.load(std::memory_order_acquire) == 1) return SlotWait::Stopped;
        if (s.scanFailed.load(std::memory_order_acquire) != 0) return SlotWait::Failed;
        if (needReader && s.readerActive.load(std::memory_order_acquire) == 0) {
            return firstHolding(states, whileValue) ? SlotWait::NoReader : SlotWait::Ready;
        }
    }
    return SlotWait::Ready;
}

}  // namespace kr4v
