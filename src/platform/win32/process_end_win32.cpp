// The driver library's entry point learns that the process is ending: the
// detach comes with a non-null reserved argument after the system has
// stopped every other thread. The C runtime calls it before it runs the
// library's static destructors.
#include <windows.h>

#include <atomic>

#include "platform/process_end.h"

namespace kr4v::platform {

namespace {

std::atomic<bool> ending{false};

}  // namespace

bool processEnding() { return ending.load(std::memory_order_acquire); }

}  // namespace kr4v::platform

extern "C" BOOL WINAPI DllMain(HINSTANCE /*module*/, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_DETACH && reserved != nullptr) {
        kr4v::platform::ending.store(true, std::memory_order_release);
    }
    return TRUE;
}
