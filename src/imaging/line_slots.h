#pragma once
// LineSlots: the rings of 200 raw-line slots inside a session's lineStore
// and the hand-off of each slot between the reader thread and the row
// converter. A slot is free (state 1, the reader may fill it) or holds a line
// (state 0, the converter may convert it); see ScanSession for the ordering.

#include <atomic>
#include <cstdint>
#include <initializer_list>

#include "imaging/scan_session.h"

namespace kr4v {

// Longest pause between two looks at the stop and failure flags.
inline constexpr uint32_t kSlotWaitMs = 100;
// Widest raw line a colour slot holds, in samples.
inline constexpr uint32_t kSlotSamples = 5120;

inline uint32_t slotOfRow(uint32_t row) { return row % kSlotsPerColour; }

// Hands a slot over: stores its new state with release and wakes a waiter.
void setSlotState(std::atomic<int32_t>& state, int32_t value);

// Sets all 600 slot states of `session` to free.
void freeAllSlots(ScanSession& session);

// Wakes every thread waiting on any slot state of `session`.
void wakeAllSlotWaiters(ScanSession& session);

enum class SlotWait {
    Ready,     // no state holds the value waited on any more
    Stopped,   // stopRequested was seen between waits
    Failed,    // scanFailed was seen between waits
    NoReader,  // the reader has ended and the slots will never change
};

// Waits while any of `states` (slots of `session`) holds `whileValue`. Each
// pass waits at most kSlotWaitMs (less when a state changes) and then looks
// at the session's stopRequested and scanFailed, in that order. With `needReader` set, a pass that finds
// the reader ended looks at the states once more and reports NoReader when
// they still hold `whileValue`.
SlotWait waitForSlots(const ScanSession& session,
                      std::initializer_list<const std::atomic<int32_t>*> states, int32_t whileValue,
                      bool needReader);

}  // namespace kr4v
