#pragma once
// The scanner connection (controlHandle): the open sequence of _Open, the
// reopening by SetParameters, GetKeyStatus and TestEntry, and _Close.

#include <cstdint>

#include "platform/device_port.h"

namespace kr4v {

struct ScannerState;

inline constexpr int32_t kOpenAttempts = 10;
inline constexpr uint32_t kOpenPauseMs = 100;

// _Open: opens the pipe of the instance's slot (10 attempts, 100 ms apart),
// checks the driver flag and the scanner's firmware and downloads the image
// when needed. Returns
// 1 / 0; on 0 no handle is left open (except after a failed flag read, whose
// 0 is returned with the handle open).
int32_t openSequence(ScannerState& s);

// Closes controlHandle when one is open (result into lastResult) and sets it
// to -1. Returns lastResult.
int32_t closeControlHandle(ScannerState& s);

// Enumerates the scanners and opens the instance's entry of the list (the
// first entry for the default instance) into controlHandle,
// closing a handle held before. Returns the number found (0: nothing opened)
// and *opened = 1 when a handle was opened.
uint32_t openFirstScanner(ScannerState& s, int32_t* opened);

// Opens the instance's listed slot once into controlHandle without
// enumerating first.
// Returns 1 when a handle was opened.
int32_t openListedScanner(ScannerState& s);

// _Close: stops a running scan, closes the connection, releases the pixel
// maps. Returns lastResult.
int32_t closeConnection(ScannerState& s);

}  // namespace kr4v
