#pragma once
// Failure messages of the command library: the routine's text under the
// caption "VIZ.LIB", shown only in message modes 1 and 2.

#include <cstdint>

#include "commands/command_types.h"

namespace kr4v {

// True for the message modes that show messages (1 and 2).
bool messagesShown(int32_t messageMode);

// Shows `text` under "VIZ.LIB" to `owner` when `messageMode` is 1 or 2.
void reportCommandFailure(OwnerWindow owner, int32_t messageMode, const char* text);

}  // namespace kr4v
