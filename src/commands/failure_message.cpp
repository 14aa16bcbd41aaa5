/*
 * Shows a command routine's failure text under "VIZ.LIB" in message modes 1 and 2, taking owner
 * and mode directly.
 */
#include "commands/failure_message.h"

#include "platform/message_box.h"

namespace kr4v {

bool messagesShown(int32_t messageMode) { return messageMode == 1 || messageMode == 2; }

void reportCommandFailure(OwnerWindow owner, int32_t messageMode, const char* text) {
    if (messagesShown(messageMode)) platform::showMessage(owner, text, kCommandCaption);
}

}  // namespace kr4v
