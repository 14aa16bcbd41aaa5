#pragma once
// Whether a reader thread is on its way or running (readerActive). A
// converter waiting for a row gives up once the reader has ended, so the flag
// must already read 1 when the thread is created: StartScan marks it just
// before it starts the thread, and the reader clears it as it ends.

namespace kr4v {

// Marks a reader as started. Call right before creating the reader thread.
void markReaderStarting();

}  // namespace kr4v
