// Threads on Windows: CreateThread with the smallest stack reservation the
// system grants (it rounds a request up to its allocation granularity,
// 64 KiB), and the thread's handle to join on.
#include <windows.h>

#include "platform/thread.h"

namespace kr4v::platform {

namespace {

constexpr SIZE_T kSmallestStack = 1;

DWORD WINAPI runBody(void* argument) {
    std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(argument));
    (*body)();
    return 0;
}

}  // namespace

struct Thread::Native {
    HANDLE handle = nullptr;
    DWORD id = 0;
};

Thread::Thread() = default;
Thread::~Thread() { detach(); }
Thread::Thread(Thread&& other) noexcept = default;
Thread& Thread::operator=(Thread&& other) noexcept {
    if (this != &other) {
        detach();
        native_ = std::move(other.native_);
    }
    return *this;
}

bool Thread::start(std::function<void()> body) {
    auto native = std::make_unique<Native>();
    auto argument = std::make_unique<std::function<void()>>(std::move(body));
    native->handle = CreateThread(nullptr, kSmallestStack, runBody, argument.get(),
                                  STACK_SIZE_PARAM_IS_A_RESERVATION, &native->id);
    if (!native->handle) return false;
    argument.release();  // the thread owns it now
    native_ = std::move(native);
    return true;
}

bool Thread::joinable() const { return native_ && native_->handle; }

void Thread::join() {
    if (joinable()) {
        WaitForSingleObject(native_->handle, INFINITE);
        CloseHandle(native_->handle);
    }
    native_.reset();
}

void Thread::detach() {
    if (joinable()) CloseHandle(native_->handle);
    native_.reset();
}

uint32_t Thread::id() const { return joinable() ? native_->id : 0; }

void sleepThread(uint32_t ms) { Sleep(ms); }

}  // namespace kr4v::platform
