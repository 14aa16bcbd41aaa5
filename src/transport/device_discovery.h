#pragma once
// Finding the scanner among the interfaces its kernel driver registers, and
// opening the pipe that carries all of its traffic. Kinds 4 and 9 have a
// scanner behind the driver; for any other kind the transport holds no device.

#include <cstdint>

#include "platform/device_port.h"
#include "transport/transport_fields.h"

namespace kr4v {

// The one pipe below the interface that carries control requests and bulk data.
inline constexpr const char* kScannerPipeName = "PIPE00";

// Whether `kind` names a scanner behind the kernel driver.
bool isDriverKind(int32_t kind);

// Rebuilds the path table and writes into `foundIndexList` (128 entries, may
// be null) the slot number of each openable interface in ascending order.
// Returns the number found (also in foundScanners); 1 for other kinds, which
// touch nothing.
uint32_t enumerateScanners(TransportFields& t, int32_t kind, uint32_t* foundIndexList);

// Re-enumerates, then opens "<path of slot>\<pipeName>". The invalid handle
// for an empty slot (without a platform open) or a path that does not fit
// pipePathBuffer.
platform::Handle openPipeByIndex(TransportFields& t, const char* pipeName, uint32_t slotIndex,
                                 bool overlapped);

// Up to pipeOpenRetries attempts of openPipeByIndex on "PIPE00", each after
// a 5 ms pause. The invalid handle after the last attempt or for other kinds.
platform::Handle openScannerPipe(TransportFields& t, int32_t kind, uint32_t slotIndex,
                                 bool overlapped);

// Direction 1 copies pipeOpenRetries into *value; any other direction sets
// pipeOpenRetries from it (at least 1).
inline constexpr int32_t kRetryLimitGet = 1;
inline constexpr int32_t kRetryLimitSet = 0;
void accessPipeRetryLimit(TransportFields& t, int32_t direction, uint32_t* value);
void accessPipeRetryLimit(TransportFields& t, int32_t direction, int32_t* value);

// Closes a pipe handle: 1 closed, 0 failed; 1 without a platform call for
// kinds other than 4 and 9. The caller invalidates its handle.
int32_t closeScanner(platform::Handle handle, int32_t kind);

}  // namespace kr4v
