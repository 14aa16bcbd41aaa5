// The bulk pipe's side of the scanner: the stream of the started scan, the
// lines produced from it and the reads that take them. A read completes only
// with exactly the bytes it asked for, or short when the stream has ended;
// a read with no stream running waits. Every routine runs with the core's
// lock held and hands finished reads back in `done`.
#ifndef KR4V_EMULATOR_DATA_PIPE_H
#define KR4V_EMULATOR_DATA_PIPE_H

#include "emulator/scanner_core.h"

namespace kr4v::virt {

// 0x43: the programmed window's stream is set up and the carriage sets off
// for its start line. False when no window is programmed.
bool prepareStream(Core& core);
// 0x35: lines flow from now on. False when no scan was started.
bool startStreaming(Core& core, Completions& done);
// 0x41: the stream ends, what is unread is discarded and the carriage
// returns home.
void discardStream(Core& core);

void queueRead(Core& core, kr4v_bulk_read* read, Completions& done);
// Takes a waiting read back; false when it is no longer waiting.
bool withdrawRead(Core& core, kr4v_bulk_read* read, Completions& done);
// Finishes every waiting read the stream can satisfy. Unpaced, lines are
// produced here as the reads need them.
void serviceReads(Core& core, Completions& done);
// Paced: produces the lines whose time has come. Returns false when the
// stream has nothing more to produce.
bool produceDueLines(Core& core);

// Completes the reads; call without holding the core's lock.
void completeReads(const Completions& done);

}  // namespace kr4v::virt

#endif
