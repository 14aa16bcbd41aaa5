// Messages without a host sink: a plain OK box without icon, owned by the
// caller's window.
#include <windows.h>

#include "platform/message_box.h"

namespace kr4v::platform {

void showSystemMessage(void* owner, const char* text, const char* caption) {
    MessageBoxA(static_cast<HWND>(owner), text, caption, MB_OK);
}

}  // namespace kr4v::platform
