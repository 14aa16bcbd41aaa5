// Paced mode: a worker that samples lines at the sensor's line time (the
// colour's LED on-time, at least the shortest line time) and hands them to
// the reads waiting for them, as a real scanner fills its pipe.
#ifndef KR4V_EMULATOR_LINE_PACER_H
#define KR4V_EMULATOR_LINE_PACER_H

#include "emulator/scanner_core.h"

namespace kr4v::virt {

void startPacer(Core& core);
// Stops and joins the worker; call without holding the core's lock.
void stopPacer(Core& core);

}  // namespace kr4v::virt

#endif
