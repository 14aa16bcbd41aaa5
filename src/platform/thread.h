#pragma once
// A thread of the driver (the scan's reader). It starts with the smallest
// stack the system grants where the driver may choose it. Destroying a
// thread that was neither joined nor detached detaches it.

#include <cstdint>
#include <functional>
#include <memory>

namespace kr4v::platform {

class Thread {
public:
    Thread();
    ~Thread();
    Thread(Thread&& other) noexcept;
    Thread& operator=(Thread&& other) noexcept;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Runs `body` on a new thread; false when the system refuses one.
    bool start(std::function<void()> body);
    bool joinable() const;
    void join();
    void detach();
    // The system's number for the thread (0 when there is none).
    uint32_t id() const;

    struct Native;

private:
    std::unique_ptr<Native> native_;
};

// Suspends the calling thread for `ms` milliseconds of real time (Sleep on
// Windows).
void sleepThread(uint32_t ms);

}  // namespace kr4v::platform
