#pragma once
// The device port: the driver's view of the devices attached behind
// kr4v_port.h. It stands where the kernel driver and the device-interface
// enumeration are on other hosts: a list of present interfaces with their
// paths, file handles on an interface or its pipe, synchronous device-control
// calls and asynchronous bulk reads of exact sizes.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kr4v::platform {

using Handle = intptr_t;
inline constexpr Handle kInvalidHandle = -1;

// Interface class of the scanner's interfaces.
inline constexpr const char* kScannerInterfaceClass = "{A7E7BEB7-8099-11D2-BEBB-0080C8938C65}";

// One member of the present-interface set, in member-index order. The faults
// model the enumeration's failures: the member cannot be enumerated (an error
// other than the end of the list) or its detail (path) cannot be queried.
struct InterfaceEntry {
    std::string path;
    bool enumFails = false;
    bool detailFails = false;
};

// Present interfaces of `interfaceClass` in member-index order (attach order).
std::vector<InterfaceEntry> listInterfaces(const char* interfaceClass);

// Opens an interface path (a test open) or "<interface path>\<pipe name>".
// Returns kInvalidHandle when nothing answers to the path.
Handle openPath(const char* path, bool overlapped);
bool closeHandle(Handle handle);

// Synchronous device-control call; true on success with *returned bytes.
bool deviceControl(Handle handle, uint32_t code, const void* in, uint32_t inLen, void* out,
                   uint32_t outLen, uint32_t* returned);

// Enumeration faults of an attached device (tests of the enumeration).
bool setInterfaceFaults(int deviceId, bool enumFails, bool detailFails);

// One overlapped read with its own manual-reset completion event. Move-free:
// the object is the read record, and it must outlive the read, which its
// destructor guarantees by cancelling and waiting for a read still in flight.
class AsyncRead {
public:
    AsyncRead();
    ~AsyncRead();
    AsyncRead(const AsyncRead&) = delete;
    AsyncRead& operator=(const AsyncRead&) = delete;

    // Issues a read of exactly `length` bytes into `buffer` on a pipe handle.
    // Returns false when it could not be issued; the read then counts as
    // completed and failed. A read still in flight must not be restarted.
    bool start(Handle handle, uint8_t* buffer, uint32_t length);

    enum class Wait { Signalled, TimedOut };
    // Waits for completion up to `timeoutMs` on the library clock.
    Wait wait(uint32_t timeoutMs);
    // Waits for completion without a limit and reports the transfer: true when
    // it succeeded, with the bytes transferred in *transferred.
    bool result(uint32_t* transferred);
    // Asks the device to end the read and waits for it to complete.
    void cancel();
    bool inFlight() const;

    struct Op;

private:
    std::unique_ptr<Op> op_;
};

}  // namespace kr4v::platform
