// Eight-entry command blocks that end a stream and report the keys.
#include "emulator/command_dispatcher.h"
#include "emulator/data_pipe.h"

namespace kr4v::virt {

// Stop: the stream ends, unread data is discarded, the carriage returns home.
uint8_t handleStopBlock(Core& core, const Frame&, Frame&, Completions&) {
    discardStream(core);
    return kStatusAccepted;
}

// Byte 2: the keys pressed since the last report, and those held down.
uint8_t handleKeyBlock(Core& core, const Frame&, Frame& response, Completions&) {
    response[2] = uint8_t(core.latchedKeys | core.heldKeys);
    core.latchedKeys = 0;
    return kStatusAccepted;
}

}  // namespace kr4v::virt
