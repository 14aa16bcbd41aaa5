/*
 * Keeps a process-wide registry of devices attached by back ends and of open handles. Handles on
 * an attached device send control requests and reads to that device's operation table. Any other
 * path goes to the kernel driver. An AsyncRead owns one Op: a device read sits in the device's
 * inFlight set until kr4v_port_complete_read finishes it, and cancellation and detaching wait for
 * that completion. The registry lock is always released before a device lock is taken.
 */
#include "platform/device_port.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string_view>

#include "kr4vspi/kr4v_port.h"
#include "platform/clock.h"
#include "platform/kernel_driver.h"

namespace kr4v::platform {

namespace {

// An attached device. `lock` is recursive because a back end may complete a
// read from inside submit_read or cancel_read, re-entering the port on the
// thread that already holds it.
struct PortDevice {
    // Stays -1 until attach assigns the next id under the registry lock.
    int id = -1;
    const kr4v_device_ops* ops = nullptr;
    void* ctx = nullptr;
    std::string path;
    // listInterfaces copies these two flags into each entry, and setInterfaceFaults sets them.
    bool enumFails = false;
    bool detailFails = false;
    // Cleared by detach. Opening, control and read submission refuse a detached device under its
    // lock.
    bool attached = true;
    std::recursive_mutex lock;
    std::condition_variable_any drained;
    // Holds reads submitted to the back end and not yet completed. drained is notified whenever
    // one leaves.
    std::set<AsyncRead::Op*> inFlight;
};

// A handle of the port: on an attached device, or on a path the kernel
// driver opened (device null, `system` its handle).
struct OpenHandle {
    std::shared_ptr<PortDevice> device;
    bool pipe = false;
    // Used only when device is null.
    Handle system = kInvalidHandle;
};

// The registry of attached devices and open handles.
struct Registry {
    std::mutex lock;
    // Being ordered by id, listInterfaces reports devices in attach order.
    std::map<int, std::shared_ptr<PortDevice>> devices;  // attach order = id order
    std::map<Handle, OpenHandle> handles;
    int nextId = 0;
    // Handles start at 0x100 and only grow, so a closed handle number is not reused.
    Handle nextHandle = 0x100;
};

// Never destroyed: a reader thread or a back end may still reach the port
// while the process runs its exit handlers.
Registry& registry() {
    // Allocated once and never deleted.
    static Registry* r = new Registry;
    return *r;
}

std::shared_ptr<PortDevice> findDevice(Handle handle, bool* pipe) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    auto it = r.handles.find(handle);
    if (it == r.handles.end()) return nullptr;
    // The pipe flag is written only when the handle exists.
    if (pipe) *pipe = it->second.pipe;
    return it->second.device;
}

// The kernel driver's handle behind a port handle, or kInvalidHandle.
Handle findSystemHandle(Handle handle) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    auto it = r.handles.find(handle);
    return it == r.handles.end() ? kInvalidHandle : it->second.system;
}

Handle addHandle(OpenHandle open) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    const Handle handle = r.nextHandle++;
    r.handles[handle] = std::move(open);
    return handle;
}

std::string interfacePath(int id, const char* name) {
    // A null or empty name becomes "scanner". For example, id 2 with no name yields
    // \\?\kr4v#scanner#2# followed by the interface class.
    const std::string_view device = (name && *name) ? name : "scanner";
    const std::string number = std::to_string(id);
    std::string path;
    path.reserve(16 + device.size() + number.size() + std::strlen(kScannerInterfaceClass));
    path.append("\\\\?\\kr4v#").append(device).append("#").append(number).append("#");
    path.append(kScannerInterfaceClass);
    return path;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Only ASCII letters are folded.
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

// One read record: the overlapped structure and its manual-reset event.
struct AsyncRead::Op {
    kr4v_bulk_read read{};
    std::mutex lock;
    std::condition_variable signalled;
    bool started = false;
    // An Op starts out done. Before any start, waiting, reading the result and cancelling all
    // finish at once, and inFlight is false.
    bool done = true;
    bool ok = false;
    uint32_t transferred = 0;
    std::shared_ptr<PortDevice> device;
    // The read on a kernel-driver handle, when the last start went there.
    std::unique_ptr<kernel_driver::Read> kernelRead;
    std::atomic<bool> onKernel{false};

    // Takes the Op's own lock and wakes every waiter in wait, result and cancel.
    void finish(bool success, uint32_t count) {
        std::lock_guard guard(lock);
        ok = success;
        transferred = count;
        done = true;
        signalled.notify_all();
    }
};

std::vector<InterfaceEntry> listInterfaces(const char* interfaceClass) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    std::vector<InterfaceEntry> list;
    // A null class, or one that differs from the scanner class apart from case, lists nothing.
    if (!interfaceClass || !equalsIgnoreCase(interfaceClass, kScannerInterfaceClass)) return list;
    for (const auto& [id, device] : r.devices) {
        list.push_back({device->path, device->enumFails, device->detailFails});
    }
    // The kernel driver's interfaces follow the attached devices.
    for (InterfaceEntry& entry : kernel_driver::listInterfaces(interfaceClass)) {
        list.push_back(std::move(entry));
    }
    return list;
}

Handle openPath(const char* path, bool overlapped) {
    if (!path) return kInvalidHandle;
    Registry& r = registry();
    std::shared_ptr<PortDevice> device;
    bool pipe = false;
    std::string pipeName;
    {
        std::lock_guard guard(r.lock);
        const std::string_view wanted(path);
        for (const auto& [id, candidate] : r.devices) {
            const std::string& p = candidate->path;
            if (equalsIgnoreCase(wanted, p)) {
                device = candidate;
                break;
            }
            // A path of the form device path, backslash, name opens that pipe on the device:
            // "P\pipe0" opens pipe "pipe0". The length test ensures the name is not empty.
            if (wanted.size() > p.size() + 1 && equalsIgnoreCase(wanted.substr(0, p.size()), p) &&
                wanted[p.size()] == '\\') {
                device = candidate;
                pipe = true;
                pipeName = std::string(wanted.substr(p.size() + 1));
                break;
            }
        }
    }
    // A path matching no attached device is handed to the kernel driver.
    if (!device) {
        const Handle system = kernel_driver::open(path, overlapped);
        if (system == kInvalidHandle) return kInvalidHandle;
        return addHandle(OpenHandle{nullptr, false, system});
    }
    {
        std::lock_guard deviceGuard(device->lock);
        if (!device->attached) return kInvalidHandle;
        const bool accepted = pipe ? device->ops->open_pipe(device->ctx, pipeName.c_str()) != 0
                                   : device->ops->test_open(device->ctx) != 0;
        if (!accepted) return kInvalidHandle;
    }
    // The handle is registered only after the back end has accepted the open.
    return addHandle(OpenHandle{device, pipe});
}

bool closeHandle(Handle handle) {
    Registry& r = registry();
    OpenHandle closed;
    {
        std::lock_guard guard(r.lock);
        auto it = r.handles.find(handle);
        if (it == r.handles.end()) return false;
        // Removing the entry first makes further lookups of this handle fail while the back end
        // closes it.
        closed = it->second;
        r.handles.erase(it);
    }
    if (!closed.device) return kernel_driver::close(closed.system);
    std::lock_guard deviceGuard(closed.device->lock);
    // Only pipe handles need a back-end close, and only while the device is still attached.
    if (closed.pipe && closed.device->attached) closed.device->ops->close_pipe(closed.device->ctx);
    return true;
}

bool deviceControl(Handle handle, uint32_t code, const void* in, uint32_t inLen, void* out,
                   uint32_t outLen, uint32_t* returned) {
    if (returned) *returned = 0;
    std::shared_ptr<PortDevice> device = findDevice(handle, nullptr);
    if (!device) {
        const Handle system = findSystemHandle(handle);
        if (system == kInvalidHandle) return false;
        return kernel_driver::control(system, code, in, inLen, out, outLen, returned);
    }
    std::lock_guard deviceGuard(device->lock);
    if (!device->attached) return false;
    uint32_t count = 0;
    const int ok = device->ops->control(device->ctx, code, static_cast<const uint8_t*>(in), inLen,
                                        static_cast<uint8_t*>(out), outLen, &count);
    // The byte count is reported only on success.
    if (returned) *returned = ok ? count : 0;
    return ok != 0;
}

bool setInterfaceFaults(int deviceId, bool enumFails, bool detailFails) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    auto it = r.devices.find(deviceId);
    if (it == r.devices.end()) return false;
    it->second->enumFails = enumFails;
    it->second->detailFails = detailFails;
    return true;
}

AsyncRead::AsyncRead() : op_(std::make_unique<Op>()) {}

// Cancelling waits for completion, so no back end still refers to a destroyed Op.
AsyncRead::~AsyncRead() { cancel(); }

bool AsyncRead::start(Handle handle, uint8_t* buffer, uint32_t length) {
    Op& op = *op_;
    // A kernel-driver handle reuses one kernel Read per Op. onKernel then routes wait, result,
    // cancel and inFlight there.
    if (const Handle system = findSystemHandle(handle); system != kInvalidHandle) {
        if (!op.kernelRead) op.kernelRead = std::make_unique<kernel_driver::Read>();
        op.onKernel.store(true, std::memory_order_release);
        return op.kernelRead->start(system, buffer, length);
    }
    op.onKernel.store(false, std::memory_order_release);
    {
        std::lock_guard guard(op.lock);
        op.started = true;
        op.done = false;
        op.ok = false;
        op.transferred = 0;
    }
    bool pipe = false;
    std::shared_ptr<PortDevice> device = findDevice(handle, &pipe);
    // Only pipe handles on an attached device can read. Failures finish the Op, so waiters see it
    // done.
    if (!device || !pipe) {
        op.finish(false, 0);
        return false;
    }
    op.device = device;
    op.read.buffer = buffer;
    op.read.length = length;
    // Lets kr4v_port_complete_read find this Op from the back end's record.
    op.read.port_private = &op;
    std::lock_guard deviceGuard(device->lock);
    if (!device->attached) {
        op.finish(false, 0);
        return false;
    }
    // Inserted before submission, because the recursive lock lets a back end complete the read
    // from inside submit_read.
    device->inFlight.insert(&op);
    if (device->ops->submit_read(device->ctx, &op.read) == 0) {
        // If submit_read already completed the read before failing, erase finds nothing and the Op
        // is not finished a second time.
        if (device->inFlight.erase(&op) != 0) op.finish(false, 0);
        device->drained.notify_all();
        return false;
    }
    return true;
}

AsyncRead::Wait AsyncRead::wait(uint32_t timeoutMs) {
    Op& op = *op_;
    if (op.onKernel.load(std::memory_order_acquire)) return op.kernelRead->wait(timeoutMs) ? Wait::Signalled : Wait::TimedOut;
    std::unique_lock guard(op.lock);
    // The timeout runs on the installed clock.
    const bool done = clock().waitUntil(guard, op.signalled, [&] { return op.done; }, timeoutMs);
    return done ? Wait::Signalled : Wait::TimedOut;
}

bool AsyncRead::result(uint32_t* transferred) {
    Op& op = *op_;
    if (op.onKernel.load(std::memory_order_acquire)) return op.kernelRead->result(transferred);
    std::unique_lock guard(op.lock);
    // Blocks with no time limit until the read has completed.
    op.signalled.wait(guard, [&] { return op.done; });
    if (transferred) *transferred = op.transferred;
    return op.ok;
}

void AsyncRead::cancel() {
    Op& op = *op_;
    if (op.onKernel.load(std::memory_order_acquire)) {
        op.kernelRead->cancel();
        return;
    }
    {
        std::lock_guard guard(op.lock);
        if (op.done) return;
    }
    // The back end is asked to cancel only while the read is still in flight.
    if (std::shared_ptr<PortDevice> device = op.device) {
        std::lock_guard deviceGuard(device->lock);
        if (device->inFlight.count(&op) != 0) device->ops->cancel_read(device->ctx, &op.read);
    }
    // The device lock is released first, so the completion path, which takes it, can finish the
    // Op. Until then this waits with no time limit.
    std::unique_lock guard(op.lock);
    op.signalled.wait(guard, [&] { return op.done; });
}

bool AsyncRead::inFlight() const {
    if (op_->onKernel.load(std::memory_order_acquire)) return op_->kernelRead->inFlight();
    std::lock_guard guard(op_->lock);
    return !op_->done;
}

}  // namespace kr4v::platform

using kr4v::platform::AsyncRead;
using kr4v::platform::PortDevice;
using kr4v::platform::registry;

extern "C" {

int kr4v_port_attach_device(const kr4v_device_ops* ops, void* ctx, const char* name) {
    // Every one of the six operations must be present, otherwise -1 is returned and nothing is
    // registered.
    if (!ops || !ops->test_open || !ops->open_pipe || !ops->close_pipe || !ops->control ||
        !ops->submit_read || !ops->cancel_read)
        return -1;
    auto device = std::make_shared<PortDevice>();
    device->ops = ops;
    device->ctx = ctx;
    auto& r = registry();
    std::lock_guard guard(r.lock);
    device->id = r.nextId++;
    device->path = kr4v::platform::interfacePath(device->id, name);
    r.devices[device->id] = device;
    return device->id;
}

int kr4v_port_detach_device(int id) {
    auto& r = registry();
    std::shared_ptr<PortDevice> device;
    {
        std::lock_guard guard(r.lock);
        auto it = r.devices.find(id);
        if (it == r.devices.end()) return 0;
        device = it->second;
        // Removed from the registry first, so no new open finds it. Existing handles keep their
        // shared pointer.
        r.devices.erase(it);
    }
    std::unique_lock deviceGuard(device->lock);
    device->attached = false;
    // Every read still in flight is cancelled and must complete before the
    // back end may go away.
    while (!device->inFlight.empty()) {
        AsyncRead::Op* op = *device->inFlight.begin();
        device->ops->cancel_read(device->ctx, &op->read);
        if (device->inFlight.count(op) != 0) device->drained.wait(deviceGuard);
    }
    return 1;
}

void kr4v_port_complete_read(kr4v_bulk_read* read, int ok, uint32_t transferred) {
    if (!read || !read->port_private) return;
    auto* op = static_cast<AsyncRead::Op*>(read->port_private);
    std::shared_ptr<PortDevice> device = op->device;
    std::lock_guard deviceGuard(device->lock);
    // A read that was already completed is ignored, so a second completion cannot finish it again.
    if (device->inFlight.erase(op) == 0) return;  // already completed
    op->finish(ok != 0, transferred);
    // Wakes a detach or submission waiting for inFlight to empty.
    device->drained.notify_all();
}

}
