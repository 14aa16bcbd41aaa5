#pragma once
// The back end between sane_init and sane_exit: its configuration, the
// devices it offers and the one handle that may be open.
//
// Thread-bound: SANE front ends call a back end from one thread (cancel
// aside, which goes straight to the handle).

#include <memory>
#include <string>
#include <vector>

#include "sane/config_file.h"
#include "sane/sane_api.h"
#include "sane/scanner_handle.h"

namespace kr4v::sane {

class Backend {
public:
    explicit Backend(BackendConfig config);
    // Closes the open handle (stopping its scan) and puts the driver's host
    // settings back.
    ~Backend();
    Backend(const Backend&) = delete;
    Backend& operator=(const Backend&) = delete;

    SANE_Status getDevices(const SANE_Device*** list);
    // DEVICE_BUSY while a handle is open; INVAL for a name not offered.
    SANE_Status open(const char* name, SANE_Handle* handle);
    void close(SANE_Handle handle);
    // The open handle this pointer names, or null.
    ScannerHandle* find(SANE_Handle handle) const;

private:
    // The devices: the virtual scanners of the configuration, then a
    // scanner the driver finds (asked only while no handle is open).
    void listDevices();
    const DeviceEntry* findDevice(const std::string& name);

    BackendConfig config_;
    std::vector<DeviceEntry> devices_;
    bool scannerProbed_ = false;
    std::vector<SANE_Device> saneDevices_;
    std::vector<const SANE_Device*> saneList_;
    std::unique_ptr<ScannerHandle> handle_;
};

}  // namespace kr4v::sane
