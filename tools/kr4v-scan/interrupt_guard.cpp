#include "interrupt_guard.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>

#include "exit_status.h"

namespace kr4v::tool {

namespace {

volatile std::sig_atomic_t signalCount = 0;
std::atomic<bool> interruptRequested{false};
// Written before the handlers can need it and read only by them.
char discardPath[4096];

struct sigaction previousInt;
struct sigaction previousTerm;

void onSignal(int) {
    signalCount = signalCount + 1;
    interruptRequested.store(true);
    if (signalCount < 2) return;
    // Only async-signal-safe calls from here on.
    if (discardPath[0] != '\0') unlink(discardPath);
    static const char note[] = "kr4v-scan: interrupted\n";
    [[maybe_unused]] const ssize_t ignored = write(STDERR_FILENO, note, sizeof note - 1);
    _exit(exitCode(ExitStatus::cancelled));
}

}  // namespace

InterruptGuard::InterruptGuard() {
    signalCount = 0;
    interruptRequested.store(false);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &previousInt);
    sigaction(SIGTERM, &action, &previousTerm);
}

InterruptGuard::~InterruptGuard() {
    sigaction(SIGINT, &previousInt, nullptr);
    sigaction(SIGTERM, &previousTerm, nullptr);
    setDiscardPath(nullptr);
}

bool InterruptGuard::requested() { return interruptRequested.load(); }

void InterruptGuard::setDiscardPath(const char* path) {
    discardPath[0] = '\0';
    if (path == nullptr || std::strlen(path) >= sizeof discardPath) return;
    std::memcpy(discardPath, path, std::strlen(path) + 1);
}

}  // namespace kr4v::tool
