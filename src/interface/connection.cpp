#include "interface/connection.h"

#include <algorithm>

#include "interface/firmware_check.h"
#include "interface/scan_buffers.h"
#include "interface/scan_control.h"
#include "interface/scanner_state.h"
#include "platform/clock.h"
#include "transport/device_discovery.h"

namespace kr4v {

namespace {

// The open sequences make one pipe attempt per transport call; the caller
// repeats the call itself.
void usePipeRetriesOfOpen(ScannerState& s) {
    int32_t retries = s.pipeRetriesAtOpen;
    accessPipeRetryLimit(s, kRetryLimitSet, &retries);
}

// Closes the handle and forgets it; the close result is not the outcome.
void dropControlHandle(ScannerState& s) {
    closeScanner(s.controlHandle, s.deviceKind);
    s.controlHandle = platform::kInvalidHandle;
}

// A handle held before a reopen is closed rather than leaked.
void releaseHeldHandle(ScannerState& s) {
    if (s.controlHandle != platform::kInvalidHandle) dropControlHandle(s);
}

bool openPipeWithPauses(ScannerState& s) {
    for (int32_t attempt = 0; attempt < kOpenAttempts; ++attempt) {
        s.controlHandle = openScannerPipe(s, s.deviceKind, s.scannerSlot, true);
        if (s.controlHandle != platform::kInvalidHandle) return true;
        platform::sleepMs(kOpenPauseMs);
    }
    return false;
}

// Downloads the image and, when that worked, records it in the driver flag.
// A failed download closes the connection.
int32_t loadFirmwareAndMark(ScannerState& s) {
    if (!downloadFirmware(s)) {
        dropControlHandle(s);
        return 0;
    }
    return markFirmwareLoaded(s);
}

// The found scanner this instance opens: its own slot when it is listed;
// the default instance (slot 0) takes the first one listed.
uint32_t listedSlot(const ScannerState& s, uint32_t found) {
    const auto* first = s.scannerIndexList.data();
    const auto* last = first + std::min<uint32_t>(found, s.scannerIndexList.size());
    const auto* listed = std::find_if(first, last, [&](uint32_t slot) { return slot >= s.scannerSlot; });
    return listed != last ? *listed : s.scannerIndexList[0];
}

}  // namespace

int32_t openSequence(ScannerState& s) {
    stopRunningScan(s);
    releaseHeldHandle(s);
    usePipeRetriesOfOpen(s);
    if (!openPipeWithPauses(s)) return 0;

    // A failed read leaves 0x55 and goes on to ask the scanner itself.
    uint8_t flag = kFirmwareLoadedFlag;
    const int32_t flagResult = readDriverFlag(s, &flag);
    if (flag != kFirmwareLoadedFlag) return loadFirmwareAndMark(s);

    int32_t present = 0;
    int32_t stepResult = queryFirmwareState(s, &present);
    if (!present) stepResult = downloadFirmware(s);
    if (!stepResult) {
        dropControlHandle(s);
        return 0;
    }
    return flagResult;
}

int32_t closeControlHandle(ScannerState& s) {
    if (s.controlHandle != platform::kInvalidHandle) {
        s.lastResult = closeScanner(s.controlHandle, s.deviceKind);
        s.controlHandle = platform::kInvalidHandle;
    }
    return s.lastResult;
}

uint32_t openFirstScanner(ScannerState& s, int32_t* opened) {
    *opened = 0;
    const uint32_t found = enumerateScanners(s, s.deviceKind, s.scannerIndexList.data());
    if (found == 0) return 0;
    releaseHeldHandle(s);
    usePipeRetriesOfOpen(s);
    s.controlHandle = openScannerPipe(s, s.deviceKind, listedSlot(s, found) & 0xFF, true);
    *opened = s.controlHandle != platform::kInvalidHandle ? 1 : 0;
    return found;
}

int32_t openListedScanner(ScannerState& s) {
    const uint32_t slot = listedSlot(s, s.foundScanners) & 0xFF;
    s.controlHandle = openScannerPipe(s, s.deviceKind, slot, true);
    return s.controlHandle != platform::kInvalidHandle ? 1 : 0;
}

int32_t closeConnection(ScannerState& s) {
    stopRunningScan(s);
    closeControlHandle(s);
    releasePixelMaps(s);
    return s.lastResult;
}

}  // namespace kr4v
