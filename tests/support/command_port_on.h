#pragma once
// A command port for a command routine call in a test: the handle, the
// message mode and the owner the test names. The frames are kept from call
// to call on one thread, as a port that serves many commands keeps them.

#include "commands/command_port.h"

namespace kr4v::testing {

inline CommandPort& commandPortOn(platform::Handle handle, int32_t messageMode = kMessagesOff,
                                  OwnerWindow owner = nullptr) {
    thread_local CommandPort port;
    port.handle = handle;
    port.kind = kScannerKind;
    port.owner = owner;
    port.messageMode = messageMode;
    return port;
}

}  // namespace kr4v::testing
