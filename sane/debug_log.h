#pragma once
// The back end's messages, on standard error at the level SANE_DEBUG_KR4V
// asks for (0, the default, shows nothing; 1 errors, 2 warnings, 3 scan
// steps, 4 and more every call), as every SANE back end does.

namespace kr4v::sane {

// Reads SANE_DEBUG_KR4V; called by the back end's init.
void readDebugLevel();
int debugLevel();

enum DebugLevel { kDebugError = 1, kDebugWarning = 2, kDebugInfo = 3, kDebugCall = 4 };

void debugPrint(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace kr4v::sane
