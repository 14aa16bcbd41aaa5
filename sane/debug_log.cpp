/*
 * Holds the message level in one atomic that readDebugLevel sets and every debugPrint reads. Until
 * readDebugLevel runs, the level is 0 and nothing is printed.
 */
#include "sane/debug_log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace kr4v::sane {

namespace {
std::atomic<int> level{0};
}  // namespace

void readDebugLevel() {
    const char* text = std::getenv("SANE_DEBUG_KR4V");
    // atoi yields 0 for non-numeric text, so such a value shows nothing.
    level.store(text != nullptr ? std::atoi(text) : 0, std::memory_order_relaxed);
}

int debugLevel() { return level.load(std::memory_order_relaxed); }

void debugPrint(int messageLevel, const char* format, ...) {
    if (messageLevel > debugLevel()) return;
    char text[512];
    va_list args;
    va_start(args, format);
    // A message longer than 511 characters is cut short.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::fprintf(stderr, "[kr4v] %s\n", text);
}

}  // namespace kr4v::sane
