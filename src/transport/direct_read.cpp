#include "transport/direct_read.h"

namespace kr4v {

int32_t readDirect(platform::Handle handle, uint8_t* destination, uint32_t byteCount,
                   uint32_t* transferred, uint32_t timeoutMs) {
    uint32_t ignoredCount = 0;
    uint32_t& received = transferred ? *transferred : ignoredCount;
    received = 0;
    if (byteCount != 0 && !destination) return 0;
    platform::AsyncRead read;
    read.start(handle, destination, byteCount);
    const bool inTime = read.wait(timeoutMs) == platform::AsyncRead::Wait::Signalled;
    // A read that outlived its wait is ended before `destination` is handed back.
    if (!inTime) read.cancel();
    const bool ok = read.result(&received);
    return inTime && ok && received == byteCount ? 1 : 0;
}

}  // namespace kr4v
