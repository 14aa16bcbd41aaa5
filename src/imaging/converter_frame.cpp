/*
 * Holds the steps every row converter takes around its pixel work. rowFitsLine checks the buffers
 * first. claimRow then refuses a failed scan or a row past outputLines and waits for the row's
 * slot in one or three rings. After the row is written, releaseRow frees those slots for the
 * reader and advances rowsConverted.
 */
#include "imaging/converter_frame.h"

#include "imaging/line_slots.h"

namespace kr4v {

RowClaim claimRow(ScanSession& s, RowRings rings) {
    RowClaim claim;
    if (s.scanFailed.load(std::memory_order_acquire) != 0) return claim;
    // The reader delivers no more than outputLines rows worth asking for; a
    // row beyond them would be waited for forever.
    if (s.rowsConverted >= s.outputLines) return claim;
    // Row r uses slot r mod 200 in each ring.
    claim.slot = slotOfRow(s.rowsConverted);
    // Waits while a slot is still free, that is, still without its line. needReader ends the wait
    // once the reader is gone.
    const SlotWait outcome =
        rings == RowRings::Single
            ? waitForSlots(s, {&s.slotFreeRed[claim.slot]}, kSlotFree, true)
            : waitForSlots(s, {&s.slotFreeRed[claim.slot], &s.slotFreeGreen[claim.slot],
                            &s.slotFreeBlue[claim.slot]},
                           kSlotFree, true);
    claim.convert = outcome == SlotWait::Ready;
    // Failed and NoReader both give 0.
    claim.result = outcome == SlotWait::Ready || outcome == SlotWait::Stopped ? 1 : 0;
    return claim;
}

void releaseRow(ScanSession& s, RowRings rings, uint32_t slot) {
    setSlotState(s.slotFreeRed[slot], kSlotFree);
    if (rings == RowRings::Colour) {
        setSlotState(s.slotFreeGreen[slot], kSlotFree);
        setSlotState(s.slotFreeBlue[slot], kSlotFree);
    }
    // rowsConverted is 16-bit, so the cast wraps at 65536.
    s.rowsConverted = static_cast<uint16_t>(s.rowsConverted + 1);
}

bool rowFitsLine(const ScanSession& s, uint32_t pixels, bool usesMaps) {
    if (usesMaps && (!s.pixelMapRed || !s.pixelMapGreen || !s.pixelMapBlue)) return false;
    return pixels <= kMapPixels && pixels <= s.rawLinePixels && s.lineStore != nullptr;
}

}  // namespace kr4v
