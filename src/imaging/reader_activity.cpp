/*
 * Sets readerActive with release before the reader thread exists.
 */
#include "imaging/reader_activity.h"

#include "interface/scanner_state.h"

namespace kr4v {

void markReaderStarting() { scannerState.readerActive.store(1, std::memory_order_release); }

}  // namespace kr4v
