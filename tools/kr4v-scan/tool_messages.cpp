/*
 * Prints the tool's errors and notes to standard error with a kr4v-scan prefix, and routes driver
 * messages there too.
 */
#include "tool_messages.h"

#include <kr4vspi/kr4v_host.h>

#include <cstdio>

namespace kr4v::tool {

namespace {

// A null caption is shown as "driver" and null text as empty.
void onDriverMessage(void*, void*, const char* text, const char* caption) {
    std::fprintf(stderr, "kr4v-scan: %s: %s\n", caption != nullptr ? caption : "driver",
                 text != nullptr ? text : "");
}

}  // namespace

void reportError(const std::string& message) { std::fprintf(stderr, "kr4v-scan: %s\n", message.c_str()); }

void reportNote(bool quiet, const std::string& message) {
    if (!quiet) reportError(message);
}

void routeDriverMessages() { kr4v_set_message_sink(onDriverMessage, nullptr); }

}  // namespace kr4v::tool
