#pragma once
// One open scanner: the driver's connection (_Open to _Close), the virtual
// scanner attached for it when the device is a virtual one, its options and
// the scan in progress.
//
// Thread-bound, except cancel(), which only sets a flag and may be called
// from a signal handler or another thread.

#include <atomic>
#include <memory>
#include <string>

#include "sane/option_set.h"
#include "sane/sane_api.h"
#include "sane/scan_session.h"

namespace kr4v::sane {

struct DeviceEntry {
    std::string name;
    std::string vendor;
    std::string model;
    bool isVirtual = false;
    std::string virtualOptions;
};

class ScannerHandle {
public:
    // Attaches the virtual scanner (for a virtual device) and opens the
    // driver's connection; IO_ERROR when the scanner does not answer or
    // refuses its firmware, INVAL when the virtual scanner refuses its
    // options.
    static SANE_Status open(const DeviceEntry& device, std::unique_ptr<ScannerHandle>& handle);
    // Stops a running scan, closes the connection, unplugs a virtual scanner.
    ~ScannerHandle();
    ScannerHandle(const ScannerHandle&) = delete;
    ScannerHandle& operator=(const ScannerHandle&) = delete;

    const DeviceEntry& device() const { return device_; }
    const SANE_Option_Descriptor* descriptor(SANE_Int index) const { return options_.descriptor(index); }
    SANE_Status control(SANE_Int index, SANE_Action action, void* value, SANE_Int* info);
    SANE_Status parameters(SANE_Parameters* parameters) const;
    SANE_Status start();
    SANE_Status read(SANE_Byte* data, SANE_Int maxLength, SANE_Int* length);
    // Async-signal-safe: the scan ends at the next read, start or close.
    void cancel() { cancelRequested_.store(true, std::memory_order_release); }

private:
    explicit ScannerHandle(const DeviceEntry& device);

    DeviceEntry device_;
    int virtualId_ = -1;
    bool connected_ = false;
    OptionSet options_;
    std::atomic<bool> cancelRequested_{false};
    std::unique_ptr<ScanSession> session_;  // the last scan, until the next start
};

// The driver keeps one connection for the whole process, so one handle may
// be open at a time.
static_assert(std::atomic<bool>::is_always_lock_free, "cancel() must be async-signal-safe");

}  // namespace kr4v::sane
