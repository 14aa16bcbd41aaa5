// Threads on a POSIX host: the standard thread with the system's default
// stack (sanitizer builds need more than the smallest one).
#include <chrono>
#include <system_error>
#include <thread>

#include "platform/thread.h"

namespace kr4v::platform {

// Held on the heap, so a moved-from Thread is an empty pointer; an empty native_ means no thread.
struct Thread::Native {
    std::thread thread;
};

Thread::Thread() = default;
Thread::~Thread() { detach(); }
Thread::Thread(Thread&& other) noexcept = default;
Thread& Thread::operator=(Thread&& other) noexcept {
    if (this != &other) {
        // A running thread is detached first; destroying a joinable std::thread would end the
        // process.
        detach();
        native_ = std::move(other.native_);
    }
    return *this;
}

bool Thread::start(std::function<void()> body) {
    try {
        auto native = std::make_unique<Native>();
        native->thread = std::thread(std::move(body));
        native_ = std::move(native);
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

bool Thread::joinable() const { return native_ && native_->thread.joinable(); }

void Thread::join() {
    if (joinable()) native_->thread.join();
    // native_ is dropped after joining, so joinable() and id() then report no thread.
    native_.reset();
}

void Thread::detach() {
    if (joinable()) native_->thread.detach();
    native_.reset();
}

uint32_t Thread::id() const {
    if (!joinable()) return 0;
    // A hash of the std::thread::id, cut to 32 bits, serves as the number.
    return static_cast<uint32_t>(std::hash<std::thread::id>{}(native_->thread.get_id()));
}

void sleepThread(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace kr4v::platform
