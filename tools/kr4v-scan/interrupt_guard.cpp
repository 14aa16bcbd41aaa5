/*
 * Puts one handler on five ending signals. The first signal records its number and raises the
 * count that the scan polls. A later signal removes the discard file and exits at once. The state
 * lives in lock-free atomics and a fixed buffer.
 */
#include "interrupt_guard.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <csignal>
#include <cstring>

namespace kr4v::tool {

namespace {

constexpr std::array<int, 5> kSignals{SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};
constexpr int kSignalStatusBase = 128;

std::atomic<int> signalCount{0};
std::atomic<int> firstSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "used from a signal handler");
// Written before the handlers can need it and read only by them.
char discardPath[4096];

// The handlers found at construction, which the destructor puts back.
std::array<struct sigaction, kSignals.size()> previous;

void writeNote(const char* text) {
    [[maybe_unused]] const ssize_t ignored = write(STDERR_FILENO, text, std::strlen(text));
}

void onSignal(int number) {
    // Only async-signal-safe calls in here.
    int expected = 0;
    firstSignal.compare_exchange_strong(expected, number);
    // fetch_add returns the old count, so only the first signal returns here.
    if (signalCount.fetch_add(1) == 0) {
        // A closed terminal or pipe has no reader for a note.
        if (number != SIGHUP && number != SIGPIPE) writeNote("\nkr4v-scan: cancelling...\n");
        return;
    }
    if (discardPath[0] != '\0') unlink(discardPath);
    writeNote("kr4v-scan: interrupted\n");
    // The status uses the first signal, not this one: Ctrl-C then SIGTERM exits with 128 + 2 =
    // 130.
    _exit(kSignalStatusBase + firstSignal.load());
}

}  // namespace

InterruptGuard::InterruptGuard() {
    signalCount.store(0);
    firstSignal.store(0);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &action, &previous[i]);
}

InterruptGuard::~InterruptGuard() {
    for (size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &previous[i], nullptr);
    setDiscardPath(nullptr);
}

bool InterruptGuard::requested() { return signalCount.load() > 0; }

int InterruptGuard::signalNumber() { return firstSignal.load(); }

void InterruptGuard::setDiscardPath(const char* path) {
    discardPath[0] = '\0';
    // A path too long for the buffer leaves it empty, so a second signal removes nothing.
    if (path == nullptr || std::strlen(path) >= sizeof discardPath) return;
    std::memcpy(discardPath, path, std::strlen(path) + 1);
}

}  // namespace kr4v::tool
