#include "interface/connection.h"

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
void usePipeRetriesOfOpen() {
    int32_t retries = scannerState.pipeRetriesAtOpen;
    accessPipeRetryLimit(scannerState, kRetryLimitSet, &retries);
}

// Closes the handle and forgets it; the close result is not the outcome.
void dropControlHandle() {
    closeScanner(scannerState.controlHandle, scannerState.deviceKind);
    scannerState.controlHandle = platform::kInvalidHandle;
}

// A handle held before a reopen is closed rather than leaked.
void releaseHeldHandle() {
    if (scannerState.controlHandle != platform::kInvalidHandle) dropControlHandle();
}

bool openPipeWithPauses() {
    for (int32_t attempt = 0; attempt < kOpenAttempts; ++attempt) {
        scannerState.controlHandle = openScannerPipe(scannerState, scannerState.deviceKind, 0, true);
        if (scannerState.controlHandle != platform::kInvalidHandle) return true;
        platform::sleepMs(kOpenPauseMs);
    }
    return false;
}

// Downloads the image and, when that worked, records it in the driver flag.
// A failed download closes the connection.
int32_t loadFirmwareAndMark() {
    if (!downloadFirmware(scannerState.controlHandle)) {
        dropControlHandle();
        return 0;
    }
    return markFirmwareLoaded(scannerState.controlHandle);
}

}  // namespace

int32_t openSequence() {
    stopRunningScan();
    releaseHeldHandle();
    usePipeRetriesOfOpen();
    if (!openPipeWithPauses()) return 0;

    // A failed read leaves 0x55 and goes on to ask the scanner itself.
    uint8_t flag = kFirmwareLoadedFlag;
    const int32_t flagResult = readDriverFlag(scannerState.controlHandle, &flag);
    if (flag != kFirmwareLoadedFlag) return loadFirmwareAndMark();

    int32_t present = 0;
    int32_t stepResult = queryFirmwareState(scannerState.controlHandle, &present);
    if (!present) stepResult = downloadFirmware(scannerState.controlHandle);
    if (!stepResult) {
        dropControlHandle();
        return 0;
    }
    return flagResult;
}

int32_t closeControlHandle() {
    if (scannerState.controlHandle != platform::kInvalidHandle) {
        scannerState.lastResult = closeScanner(scannerState.controlHandle, scannerState.deviceKind);
        scannerState.controlHandle = platform::kInvalidHandle;
    }
    return scannerState.lastResult;
}

uint32_t openFirstScanner(int32_t* opened) {
    *opened = 0;
    const uint32_t found = enumerateScanners(scannerState, scannerState.deviceKind, scannerState.scannerIndexList.data());
    if (found == 0) return 0;
    releaseHeldHandle();
    usePipeRetriesOfOpen();
    *opened = openListedScanner();
    return found;
}

int32_t openListedScanner() {
    const uint32_t slot = scannerState.scannerIndexList[0] & 0xFF;
    scannerState.controlHandle = openScannerPipe(scannerState, scannerState.deviceKind, slot, true);
    return scannerState.controlHandle != platform::kInvalidHandle ? 1 : 0;
}

int32_t closeConnection() {
    stopRunningScan();
    closeControlHandle();
    releasePixelMaps();
    return scannerState.lastResult;
}

}  // namespace kr4v
