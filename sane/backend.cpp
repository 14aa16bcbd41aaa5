/*
 * Keeps the list of devices this back end offers and turns it into the null-terminated SANE_Device
 * array that getDevices hands out. The list holds one entry per `virtual` configuration line, plus
 * the driver's scanner whenever an _Open probe succeeds. Construction points the driver's host
 * hooks (system folder, message sink) at the configuration and the debug log, and destruction
 * resets the handle before putting both hooks back. At most one ScannerHandle exists at a time.
 * open resolves a name to an entry and creates it, and close and find accept only that handle's
 * own pointer. The driver is probed only while no handle is open, because the driver has a single
 * connection.
 */
#include "sane/backend.h"

#include <kr4vspi/kr4v_host.h>
#include <kr4vspi/kr4vspi.h>

#include <cctype>
#include <cstring>

#include "sane/debug_log.h"

namespace kr4v::sane {

namespace {

constexpr const char* kVendor = "KR4V";
constexpr const char* kType = "flatbed scanner";
constexpr const char* kScannerName = "scanner";
constexpr const char* kBackendPrefix = "kr4v:";
// Bytes 32-35 of the driver's info block: the firmware id as hex text.
constexpr size_t kFirmwareIdOffset = 32;
constexpr size_t kFirmwareIdLength = 4;

// Driver message boxes become warning-level log lines; a null text or caption prints as empty.
void messageToLog(void*, void*, const char* text, const char* caption) {
    debugPrint(kDebugWarning, "driver message: %s: %s", caption != nullptr ? caption : "",
               text != nullptr ? text : "");
}

// Index 0 gives "virtual", index 1 "virtual-2", index 2 "virtual-3", so the first name carries no
// number.
std::string virtualName(size_t index) { return index == 0 ? "virtual" : "virtual-" + std::to_string(index + 1); }

// "flatbed scanner, firmware 120" from the open connection.
std::string scannerModel() {
    // Must run while the driver's connection is open; listDevices calls it between kr4v_open and
    // kr4v_close.
    std::string model = kType;
    DeviceInfoRecord record{};
    // A failed call or a missing block leaves the bare type as the model.
    if (GetDeviceInfo(&record) != 1 || record.infoBlock == nullptr) return model;
    std::string id;
    // Reads at most four bytes and stops at a zero byte. Bytes '1','2','0',0 give "flatbed
    // scanner, firmware 120", while any non-hex byte drops the firmware part entirely.
    for (size_t i = kFirmwareIdOffset; i < kFirmwareIdOffset + kFirmwareIdLength && record.infoBlock[i] != 0; ++i) {
        if (std::isxdigit(record.infoBlock[i]) == 0) return model;
        id.push_back(static_cast<char>(record.infoBlock[i]));
    }
    return id.empty() ? model : model + ", firmware " + id;
}

}  // namespace

Backend::Backend(BackendConfig config) : config_(std::move(config)) {
    // An empty folder passes null, which restores the driver's build-time default.
    kr4v_set_system_folder(config_.systemFolder.empty() ? nullptr : config_.systemFolder.c_str());
    kr4v_set_message_sink(&messageToLog, nullptr);
    for (size_t i = 0; i < config_.virtualScanners.size(); ++i) {
        // Virtual entries are made once here and named by position; listDevices never removes
        // them.
        devices_.push_back({virtualName(i), kVendor, "virtual scanner", true, config_.virtualScanners[i]});
    }
}

Backend::~Backend() {
    handle_.reset();
    kr4v_set_message_sink(nullptr, nullptr);
    kr4v_set_system_folder(nullptr);
}

void Backend::listDevices() {
    if (handle_) return;  // the driver's one connection is in use
    // Only the probed scanner entry is dropped and re-added, so a scanner that stopped answering
    // leaves the list.
    std::erase_if(devices_, [](const DeviceEntry& d) { return !d.isVirtual; });
    // Set before the probe, so a failed probe still counts and findDevice does not probe again.
    scannerProbed_ = true;
    if (kr4v_open() == 1) {
        devices_.push_back({kScannerName, kVendor, scannerModel(), false, {}});
    }
    // Runs even when kr4v_open failed, so the probe never keeps the driver's connection.
    kr4v_close();
}

SANE_Status Backend::getDevices(const SANE_Device*** list) {
    if (list == nullptr) return SANE_STATUS_INVAL;
    listDevices();
    saneDevices_.clear();
    for (const DeviceEntry& d : devices_) {
        saneDevices_.push_back({d.name.c_str(), d.vendor.c_str(), d.model.c_str(), kType});
    }
    saneList_.clear();
    // Addresses are taken only after saneDevices_ is complete, so no later push_back moves them.
    // The list stays valid until the next getDevices, which rebuilds devices_ and both vectors.
    for (const SANE_Device& d : saneDevices_) saneList_.push_back(&d);
    saneList_.push_back(nullptr);
    *list = saneList_.data();
    return SANE_STATUS_GOOD;
}

const DeviceEntry* Backend::findDevice(const std::string& name) {
    const auto lookUp = [&]() -> const DeviceEntry* {
        for (const DeviceEntry& d : devices_) {
            // An empty name matches the first entry, which is the first virtual scanner when any
            // is configured.
            if (name.empty() || d.name == name) return &d;
        }
        return nullptr;
    };
    if (const DeviceEntry* d = lookUp()) return d;
    // A name not found triggers one probe, and only if none has run yet.
    if (!scannerProbed_) {
        listDevices();
        return lookUp();
    }
    return nullptr;
}

SANE_Status Backend::open(const char* name, SANE_Handle* handle) {
    if (handle == nullptr) return SANE_STATUS_INVAL;
    if (handle_) {
        debugPrint(kDebugError, "one scanner may be open at a time; %s is", handle_->device().name.c_str());
        return SANE_STATUS_DEVICE_BUSY;
    }
    std::string wanted = name != nullptr ? name : "";
    // The name SANE's dll loader shows ("kr4v:virtual") is taken as well.
    if (wanted.rfind(kBackendPrefix, 0) == 0) wanted.erase(0, std::strlen(kBackendPrefix));
    const DeviceEntry* device = findDevice(wanted);
    if (device == nullptr) {
        debugPrint(kDebugError, "no device \"%s\"", name != nullptr ? name : "");
        return SANE_STATUS_INVAL;
    }
    const SANE_Status status = ScannerHandle::open(*device, handle_);
    // On failure *handle is left as the caller passed it.
    if (status == SANE_STATUS_GOOD) *handle = handle_.get();
    return status;
}

void Backend::close(SANE_Handle handle) {
    // Any pointer other than the open handle's is ignored.
    if (handle != nullptr && handle == handle_.get()) handle_.reset();
}

ScannerHandle* Backend::find(SANE_Handle handle) const {
    return handle != nullptr && handle == handle_.get() ? handle_.get() : nullptr;
}

}  // namespace kr4v::sane
