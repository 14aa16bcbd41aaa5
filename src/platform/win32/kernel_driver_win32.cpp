// The scanner's kernel driver on Windows: set-up enumeration of the
// interface class, CreateFileA on the interface path or its pipe,
// DeviceIoControl for the control codes and firmware blocks, overlapped
// ReadFile with an event per read.
#include "platform/kernel_driver.h"

#include <windows.h>
#include <setupapi.h>

#include <cstdio>
#include <mutex>
#include <string_view>

namespace kr4v::platform::kernel_driver {

namespace {

// Present devices that expose the interface class.
constexpr DWORD kPresentInterfaces = DIGCF_PRESENT | DIGCF_DEVICEINTERFACE;
static_assert(kPresentInterfaces == 0x12);

// A control call that has not completed after this long is cancelled; the
// control channel then sees a failed call.
constexpr DWORD kControlTimeoutMs = 30'000;

HANDLE toSystem(Handle handle) { return reinterpret_cast<HANDLE>(handle); }

// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" as a GUID; false when malformed.
bool parseGuid(std::string_view text, GUID* guid) {
    unsigned long data1 = 0;
    unsigned data2 = 0, data3 = 0;
    unsigned bytes[8] = {};
    char close = 0;
    const std::string copy(text);
    const int fields = std::sscanf(copy.c_str(), "{%8lx-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x%c", &data1,
                                   &data2, &data3, &bytes[0], &bytes[1], &bytes[2], &bytes[3],
                                   &bytes[4], &bytes[5], &bytes[6], &bytes[7], &close);
    if (fields != 12 || close != '}' || text.size() != 38) return false;
    guid->Data1 = data1;
    guid->Data2 = static_cast<unsigned short>(data2);
    guid->Data3 = static_cast<unsigned short>(data3);
    for (int i = 0; i < 8; ++i) guid->Data4[i] = static_cast<unsigned char>(bytes[i]);
    return true;
}

// The device-information set of one enumeration, destroyed with it.
class DeviceSet {
public:
    explicit DeviceSet(const GUID& interfaceClass)
        : set_(SetupDiGetClassDevsA(&interfaceClass, nullptr, nullptr, kPresentInterfaces)) {}
    ~DeviceSet() {
        if (valid()) SetupDiDestroyDeviceInfoList(set_);
    }
    DeviceSet(const DeviceSet&) = delete;
    DeviceSet& operator=(const DeviceSet&) = delete;
    bool valid() const { return set_ != INVALID_HANDLE_VALUE; }
    HDEVINFO get() const { return set_; }

private:
    HDEVINFO set_;
};

// The path of one enumerated interface; false when its detail cannot be read.
bool interfacePath(HDEVINFO set, SP_DEVICE_INTERFACE_DATA& data, std::string* path) {
    DWORD required = 0;
    SetupDiGetDeviceInterfaceDetailA(set, &data, nullptr, 0, &required, nullptr);
    if (required < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A)) return false;
    // DWORD storage keeps the detail record aligned.
    auto storage = std::make_unique<DWORD[]>((required + sizeof(DWORD) - 1) / sizeof(DWORD));
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(storage.get());
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
    if (!SetupDiGetDeviceInterfaceDetailA(set, &data, detail, required, nullptr, nullptr)) return false;
    *path = detail->DevicePath;
    return true;
}

// A manual-reset event, initially not signalled.
HANDLE newEvent() { return CreateEventA(nullptr, TRUE, FALSE, nullptr); }

}  // namespace

std::vector<InterfaceEntry> listInterfaces(const char* interfaceClass) {
    std::vector<InterfaceEntry> list;
    GUID guid{};
    if (!interfaceClass || !parseGuid(interfaceClass, &guid)) return list;
    const DeviceSet set(guid);
    if (!set.valid()) return list;
    for (DWORD member = 0; member < kMaxMembers; ++member) {
        SP_DEVICE_INTERFACE_DATA data{};
        data.cbSize = sizeof(data);
        if (!SetupDiEnumDeviceInterfaces(set.get(), nullptr, &guid, member, &data)) {
            if (GetLastError() == ERROR_NO_MORE_ITEMS) break;
            list.push_back({{}, true, false});
            continue;
        }
        InterfaceEntry entry;
        entry.detailFails = !interfacePath(set.get(), data, &entry.path);
        list.push_back(std::move(entry));
    }
    return list;
}

Handle open(const char* path, bool overlapped) {
    if (!path) return kInvalidHandle;
    const HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, overlapped ? FILE_FLAG_OVERLAPPED : 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return kInvalidHandle;
    return reinterpret_cast<Handle>(file);
}

bool close(Handle handle) { return CloseHandle(toSystem(handle)) != 0; }

// Synchronous for the caller on any handle: the call carries an overlapped
// record, so a driver that pends the request cannot write into the caller's
// buffers after this returns.
bool control(Handle handle, uint32_t code, const void* in, uint32_t inLen, void* out,
             uint32_t outLen, uint32_t* returned) {
    if (returned) *returned = 0;
    const HANDLE file = toSystem(handle);
    const HANDLE event = newEvent();
    if (!event) return false;
    OVERLAPPED overlapped{};
    overlapped.hEvent = event;
    DWORD count = 0;
    BOOL ok = DeviceIoControl(file, code, const_cast<void*>(in), inLen, out, outLen, &count, &overlapped);
    if (!ok && GetLastError() == ERROR_IO_PENDING) {
        if (WaitForSingleObject(event, kControlTimeoutMs) != WAIT_OBJECT_0) CancelIoEx(file, &overlapped);
        ok = GetOverlappedResult(file, &overlapped, &count, TRUE);
    }
    CloseHandle(event);
    if (ok && returned) *returned = count;
    return ok != 0;
}

// The record of one read. `pending`: issued and its result not yet
// collected; the event tells whether it has completed.
struct Read::State {
    mutable std::mutex lock;
    OVERLAPPED overlapped{};
    HANDLE event = nullptr;
    HANDLE file = INVALID_HANDLE_VALUE;
    bool pending = false;
    bool ok = false;
    DWORD transferred = 0;

    // Takes the result of a completed read. `lock` is held.
    void collect() {
        DWORD count = 0;
        ok = GetOverlappedResult(file, &overlapped, &count, FALSE) != 0;
        transferred = ok ? count : 0;
        pending = false;
    }
};

Read::Read() : state_(std::make_unique<State>()) { state_->event = newEvent(); }

Read::~Read() {
    cancel();
    if (state_->event) CloseHandle(state_->event);
}

bool Read::start(Handle handle, uint8_t* buffer, uint32_t length) {
    State& s = *state_;
    std::lock_guard guard(s.lock);
    if (s.pending) return false;
    s.ok = false;
    s.transferred = 0;
    if (!s.event) return false;
    ResetEvent(s.event);
    s.overlapped = OVERLAPPED{};
    s.overlapped.hEvent = s.event;
    s.file = toSystem(handle);
    if (ReadFile(s.file, buffer, length, nullptr, &s.overlapped) || GetLastError() == ERROR_IO_PENDING) {
        s.pending = true;
        return true;
    }
    return false;
}

bool Read::wait(uint32_t timeoutMs) {
    State& s = *state_;
    {
        std::lock_guard guard(s.lock);
        if (!s.pending) return true;
    }
    return WaitForSingleObject(s.event, timeoutMs) == WAIT_OBJECT_0;
}

bool Read::result(uint32_t* transferred) {
    State& s = *state_;
    bool waitFirst = false;
    {
        std::lock_guard guard(s.lock);
        waitFirst = s.pending;
    }
    if (waitFirst) WaitForSingleObject(s.event, INFINITE);
    std::lock_guard guard(s.lock);
    if (s.pending) s.collect();
    if (transferred) *transferred = s.transferred;
    return s.ok;
}

// CancelIoEx reaches the read from any thread (the ring's reads are issued
// by the reader thread and may be cancelled by the thread that stops it).
void Read::cancel() {
    State& s = *state_;
    {
        std::lock_guard guard(s.lock);
        if (!s.pending) return;
        CancelIoEx(s.file, &s.overlapped);
    }
    WaitForSingleObject(s.event, INFINITE);
    std::lock_guard guard(s.lock);
    if (s.pending) s.collect();
}

bool Read::inFlight() const {
    std::lock_guard guard(state_->lock);
    return state_->pending && WaitForSingleObject(state_->event, 0) != WAIT_OBJECT_0;
}

}  // namespace kr4v::platform::kernel_driver
