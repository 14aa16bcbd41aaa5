#pragma once
// The scanner's kernel driver as the host system offers it: the device
// interfaces it registers, file handles on an interface or its pipe,
// synchronous device-control calls and overlapped reads of exact sizes.
// The device port reaches it for every path that no attached device claims.
// Hosts without such a driver find no interface and open nothing.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/device_port.h"

namespace kr4v::platform::kernel_driver {

// Present interfaces of `interfaceClass`, in member-index order; at most
// kMaxMembers are asked for. A member that cannot be enumerated (an error
// other than the end of the list) or whose path cannot be queried is listed
// with its fault.
inline constexpr uint32_t kMaxMembers = 128;
std::vector<InterfaceEntry> listInterfaces(const char* interfaceClass);

// Opens `path` for reading and writing, shared, as an existing file;
// overlapped I/O when asked. Returns the system's handle or kInvalidHandle.
Handle open(const char* path, bool overlapped);
bool close(Handle handle);
bool control(Handle handle, uint32_t code, const void* in, uint32_t inLen, void* out,
             uint32_t outLen, uint32_t* returned);

// One overlapped read on a pipe handle with its own manual-reset event. The
// destructor cancels a read still in flight and waits for it to complete, so
// its buffer is never written after the object is gone.
class Read {
public:
    Read();
    ~Read();
    Read(const Read&) = delete;
    Read& operator=(const Read&) = delete;

    // Issues the read; false when the system refused it (it then counts as
    // completed and failed).
    bool start(Handle handle, uint8_t* buffer, uint32_t length);
    // Waits for completion up to `timeoutMs` of real time; true when done.
    bool wait(uint32_t timeoutMs);
    // Waits for completion and reports the transfer.
    bool result(uint32_t* transferred);
    // Cancels a read in flight and waits for it to complete.
    void cancel();
    bool inFlight() const;

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace kr4v::platform::kernel_driver
