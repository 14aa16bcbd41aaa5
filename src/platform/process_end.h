#pragma once
// Whether the process is ending while the driver is unloaded. Windows stops
// every other thread of a process that exits before it unloads the driver
// library, so the driver must then not wait for its threads or its reads:
// their memory goes with the process. Elsewhere the library is unloaded
// while its threads still run, and the answer is always no.

namespace kr4v::platform {

bool processEnding();

}  // namespace kr4v::platform
