#pragma once
// The message box of the host: a plain OK box with an owner window, a text
// and a caption. The host receives it through the sink it set with
// kr4v_set_message_sink; without a sink the system shows it: a message box
// on Windows, one line on stderr elsewhere.

namespace kr4v::platform {

// Shows one message. Thread-safe; never throws.
void showMessage(void* owner, const char* text, const char* caption);

// The system's own presentation of a message (no sink set).
void showSystemMessage(void* owner, const char* text, const char* caption);

}  // namespace kr4v::platform
