#pragma once
// The buffers of a scan: the per-pixel maps (first StartScan of a connection
// to _Close), the raw-line store and the 16-bit references (StartScan to
// StopScan). Each is released exactly once, whatever path a scan takes.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kr4v {

inline constexpr uint32_t kSlotStride8 = 5120;
inline constexpr uint32_t kSlotStride16 = 10240;

// Prepares the pixel maps (allocated once, reset to the identity for every
// scan), allocates lineStore and lays out the slot pointers. Returns
// lineStore, or null when something could not be allocated (nothing is then
// changed).
uint8_t* prepareScanBuffers();

// Allocates the six 16-bit reference buffers. 0 when out of memory.
int32_t allocateReferences();

// Releases what StartScan allocated: lineStore (a reader that still runs
// keeps its own hold on it) and the references. Harmless when already gone.
void releaseScanStore();

// releaseScanStore and a library-built gamma table: the end of a scan.
void releaseScanBuffers();

// Releases the three pixel-map sets and clears pixelMapsAllocated.
void releasePixelMaps();

// Where the raw-line store comes from; tests replace it to make the
// allocation fail. Returns null when it cannot allocate.
using LineStoreAllocator = std::shared_ptr<uint8_t[]> (*)(size_t bytes);
std::shared_ptr<uint8_t[]> allocateLineStore(size_t bytes);
void setLineStoreAllocator(LineStoreAllocator allocator);

}  // namespace kr4v
