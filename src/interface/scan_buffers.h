#pragma once
// The buffers of a scan: the per-pixel maps (first StartScan of a connection
// to _Close) and the scan's session with its raw-line store and references
// (StartScan to StopScan). Each is released exactly once, whatever path a
// scan takes.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "imaging/scan_session.h"

namespace kr4v {

struct ScannerState;

// Prepares the pixel maps (allocated once, reset to the identity for every
// scan) and makes the scan's session with its raw-line store laid out for
// sampleBits; the session becomes the instance's running scan. Returns it,
// or null when something could not be allocated (nothing is then changed).
ScanSession* prepareScanSession(ScannerState& s);

// Releases what StartScan allocated: the instance's hold on the session (a
// reader that still runs keeps its own). Harmless when already gone.
void releaseScanStore(ScannerState& s);

// releaseScanStore and a library-built gamma table: the end of a scan.
void releaseScanBuffers(ScannerState& s);

// Releases the three pixel-map sets and clears pixelMapsAllocated.
void releasePixelMaps(ScannerState& s);

// Where the raw-line store comes from; tests replace it to make the
// allocation fail. Returns null when it cannot allocate.
using LineStoreAllocator = std::shared_ptr<uint8_t[]> (*)(size_t bytes);
std::shared_ptr<uint8_t[]> allocateLineStore(size_t bytes);
void setLineStoreAllocator(LineStoreAllocator allocator);

}  // namespace kr4v
