// Messages without a host sink: one line on stderr.
#include <cstdio>

#include "platform/message_box.h"

namespace kr4v::platform {

void showSystemMessage(void* /*owner*/, const char* text, const char* caption) {
    std::fprintf(stderr, "%s: %s\n", caption, text);
}

}  // namespace kr4v::platform
