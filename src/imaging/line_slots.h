#pragma once
// LineSlots: the rings of 200 raw-line slots inside lineStore and the
// hand-off of each slot between the reader thread and the row converter.
// A slot is free (state 1, the reader may fill it) or holds a line (state 0,
// the converter may convert it); see ImagingFields for the ordering.

#include <atomic>
#include <cstdint>
#include <initializer_list>

#include "interface/scan_fields.h"

namespace kr4v {

inline constexpr int32_t kSlotFree = 1;
inline constexpr int32_t kSlotHoldsLine = 0;
// Longest pause between two looks at the stop and failure flags.
inline constexpr uint32_t kSlotWaitMs = 100;
// Widest raw line a colour slot holds, in samples.
inline constexpr uint32_t kSlotSamples = 5120;

inline uint32_t slotOfRow(uint32_t row) { return row % kSlotsPerColour; }

// Hands a slot over: stores its new state with release and wakes a waiter.
void setSlotState(std::atomic<int32_t>& state, int32_t value);

// Sets all 600 slot states to free.
void freeAllSlots();

// Wakes every thread waiting on any slot state (the reader has ended).
void wakeAllSlotWaiters();

enum class SlotWait {
    Ready,     // no state holds the value waited on any more
    Stopped,   // stopRequested was seen between waits
    Failed,    // scanFailed was seen between waits
    NoReader,  // the reader has ended and the slots will never change
};

// Waits while any of `states` holds `whileValue`. Each pass waits at most
// kSlotWaitMs (less when a state changes) and then looks at stopRequested
// and scanFailed, in that order. With `needReader` set, a pass that finds
// the reader ended looks at the states once more and reports NoReader when
// they still hold `whileValue`.
SlotWait waitForSlots(std::initializer_list<const std::atomic<int32_t>*> states,
                      int32_t whileValue, bool needReader);

}  // namespace kr4v
