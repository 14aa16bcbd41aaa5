/*
 * Keeps a table of interface paths, one per slot, that enumerateScanners fills from the platform's
 * interface list, and opens the scanner pipe beneath a slot's path. Every pipe open re-enumerates
 * first, so the table reflects the interfaces present at that moment. openScannerPipe repeats that
 * whole step up to pipeOpenRetries times. Kinds other than 4 and 9 return at once with a neutral
 * result.
 */
#include "transport/device_discovery.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/clock.h"

namespace kr4v {

namespace {

// The kind under which a pipe open re-enumerates.
constexpr int32_t kEnumerationKind = 4;
// Pause before every pipe-open attempt.
constexpr uint32_t kPipeOpenPauseMs = 5;

// A member counts when its path can be queried, fits a slot with its
// terminator, and the interface itself opens.
bool isOpenable(const platform::InterfaceEntry& entry) {
    // An entry whose enumeration or detail query failed has no usable path.
    if (entry.enumFails || entry.detailFails) return false;
    // A path of kPathSlotBytes characters would leave no room for its terminator.
    if (entry.path.size() >= kPathSlotBytes) return false;
    // A test open proves that the interface answers, and the handle is closed at once.
    const platform::Handle test = platform::openPath(entry.path.c_str(), false);
    if (test == platform::kInvalidHandle) return false;
    platform::closeHandle(test);
    return true;
}

// Builds "<slot path>\<pipe name>" in pipePathBuffer; false when it does not
// fit with its terminator (nothing is written then).
bool buildPipePath(TransportFields& t, const char* slotPath, const char* pipeName) {
    const std::string_view path(slotPath);
    const std::string_view pipe(pipeName);
    auto& buffer = t.pipePathBuffer;
    // The path needs room for the separating backslash and the terminator: a 10-byte path and the
    // 6-byte "PIPE00" need 18 bytes.
    if (path.size() + 1 + pipe.size() + 1 > buffer.size()) return false;
    char* out = std::copy(path.begin(), path.end(), buffer.begin());
    *out++ = '\\';
    out = std::copy(pipe.begin(), pipe.end(), out);
    *out = '\0';
    return true;
}

}  // namespace

bool isDriverKind(int32_t kind) { return kind == 4 || kind == 9; }

uint32_t enumerateScanners(TransportFields& state, int32_t kind, uint32_t* foundIndexList) {
    if (!isDriverKind(kind)) return 1;
    // Every slot is cleared first, so a slot whose interface has vanished reads as empty.
    for (auto& slot : state.devicePaths) slot.fill('\0');
    state.foundScanners = 0;
    const auto members = platform::listInterfaces(platform::kScannerInterfaceClass);
    const auto examined = std::min<size_t>(members.size(), kPathSlotCount);
    for (uint32_t m = 0; m < examined; ++m) {
        const platform::InterfaceEntry& entry = members[m];
        if (!isOpenable(entry)) continue;
        // Slot m keeps member m's path, so the table can have gaps. With members 0 and 2 openable,
        // the list reads {0, 2} and the count is 2.
        std::memcpy(state.devicePaths[m].data(), entry.path.c_str(), entry.path.size() + 1);
        if (foundIndexList) foundIndexList[state.foundScanners] = m;
        ++state.foundScanners;
    }
    return state.foundScanners;
}

platform::Handle openPipeByIndex(TransportFields& t, const char* pipeName, uint32_t slotIndex,
                                 bool overlapped) {
    // The count is ignored. The table is rebuilt even when the checks below then fail.
    enumerateScanners(t, kEnumerationKind, nullptr);
    if (!pipeName || slotIndex >= kPathSlotCount) return platform::kInvalidHandle;
    const char* slotPath = t.devicePaths[slotIndex].data();
    if (slotPath[0] == '\0') return platform::kInvalidHandle;
    if (!buildPipePath(t, slotPath, pipeName)) return platform::kInvalidHandle;
    return platform::openPath(t.pipePathBuffer.data(), overlapped);
}

platform::Handle openScannerPipe(TransportFields& t, int32_t kind, uint32_t slotIndex,
                                 bool overlapped) {
    if (!isDriverKind(kind)) return platform::kInvalidHandle;
    // A stored count of 0 still makes one attempt.
    const uint32_t attempts = std::max<uint32_t>(t.pipeOpenRetries, 1);
    for (uint32_t attempt = 0; attempt < attempts; ++attempt) {
        platform::sleepMs(kPipeOpenPauseMs);
        const platform::Handle handle = openPipeByIndex(t, kScannerPipeName, slotIndex, overlapped);
        if (handle != platform::kInvalidHandle) return handle;
    }
    return platform::kInvalidHandle;
}

void accessPipeRetryLimit(TransportFields& t, int32_t direction, uint32_t* value) {
    if (!value) return;
    if (direction == kRetryLimitGet) {
        *value = t.pipeOpenRetries;
    } else {
        t.pipeOpenRetries = std::max<uint32_t>(*value, 1);
    }
}

void accessPipeRetryLimit(TransportFields& t, int32_t direction, int32_t* value) {
    if (!value) return;
    // A value that is not positive becomes 1 before it reaches the unsigned form.
    uint32_t limit = *value > 0 ? static_cast<uint32_t>(*value) : 1;
    accessPipeRetryLimit(t, direction, &limit);
    if (direction == kRetryLimitGet) *value = static_cast<int32_t>(limit);
}

int32_t closeScanner(platform::Handle handle, int32_t kind) {
    if (!isDriverKind(kind)) return 1;
    return platform::closeHandle(handle) ? 1 : 0;
}

}  // namespace kr4v
