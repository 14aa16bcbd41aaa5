#include "imaging/line_slots.h"

#include "imaging/slot_wait.h"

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
void forEachSlotState(ScanSession& s, Fn fn) {
    for (auto* ring : {&s.slotFreeRed, &s.slotFreeGreen, &s.slotFreeBlue}) {
        for (std::atomic<int32_t>& state : *ring) fn(state);
    }
}

}  // namespace

void setSlotState(std::atomic<int32_t>& state, int32_t value) { publishWord(state, value); }

void handOverSlot(const ScanSession& session, std::atomic<int32_t>& state, int32_t value) {
    state.store(value, std::memory_order_release);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (session.slotWaiters.load(std::memory_order_relaxed) != 0) wakeWaiters(state);
}

void freeAllSlots(ScanSession& session) {
    forEachSlotState(session, [](std::atomic<int32_t>& state) { state.store(kSlotFree, std::memory_order_release); });
}

void wakeAllSlotWaiters(ScanSession& session) {
    forEachSlotState(session, [](std::atomic<int32_t>& state) { wakeWaiters(state); });
}

SlotWait waitForSlots(const ScanSession& s,
                      std::initializer_list<const std::atomic<int32_t>*> states, int32_t whileValue,
                      bool needReader) {
    while (const std::atomic<int32_t>* pending = firstHolding(states, whileValue)) {
        s.slotWaiters.fetch_add(1, std::memory_order_seq_cst);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        waitWhileEquals(*pending, whileValue, kSlotWaitMs);
        s.slotWaiters.fetch_sub(1, std::memory_order_relaxed);
        if (s.stopRequested.load(std::memory_order_acquire) == 1) return SlotWait::Stopped;
        if (s.scanFailed.load(std::memory_order_acquire) != 0) return SlotWait::Failed;
        if (needReader && s.readerActive.load(std::memory_order_acquire) == 0) {
            return firstHolding(states, whileValue) ? SlotWait::NoReader : SlotWait::Ready;
        }
    }
    return SlotWait::Ready;
}

}  // namespace kr4v
