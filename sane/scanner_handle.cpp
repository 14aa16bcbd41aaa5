/*
 * Owns one open scanner. open attaches a virtual scanner when the device entry asks for one, then
 * opens the driver's connection, and hands the handle out only when both succeed. Options go to
 * OptionSet, while parameters, start and read plan and run scans from its settings through
 * planScan and ScanSession. The destructor tears down in reverse order: session, connection, then
 * virtual scanner.
 */
#include "sane/scanner_handle.h"

#include <kr4vspi/kr4v_virtual.h>
#include <kr4vspi/kr4vspi.h>

#include "sane/debug_log.h"

namespace kr4v::sane {

ScannerHandle::ScannerHandle(const DeviceEntry& device) : device_(device) {}

SANE_Status ScannerHandle::open(const DeviceEntry& device, std::unique_ptr<ScannerHandle>& handle) {
    // On any failure, opened is destroyed on return. Its destructor detaches an already attached
    // virtual scanner and skips kr4v_close, because connected_ is still false.
    std::unique_ptr<ScannerHandle> opened(new ScannerHandle(device));
    if (device.isVirtual) {
        opened->virtualId_ = kr4v_virtual_attach(device.virtualOptions.c_str());
        if (opened->virtualId_ < 0) {
            debugPrint(kDebugError, "the virtual scanner refuses the options \"%s\"", device.virtualOptions.c_str());
            return SANE_STATUS_INVAL;
        }
    }
    if (kr4v_open() != 1) {
        kr4v_close();  // a failed open may still hold the pipe
        debugPrint(kDebugError, "%s: no answer, or the firmware image was missing or refused", device.name.c_str());
        return SANE_STATUS_IO_ERROR;
    }
    // Marked only after a successful open, so the destructor closes only a connection that was
    // opened.
    opened->connected_ = true;
    handle = std::move(opened);
    return SANE_STATUS_GOOD;
}

ScannerHandle::~ScannerHandle() {
    // The session goes first, so StopScan and CarriageHome run while the connection is still open.
    session_.reset();
    if (connected_) kr4v_close();
    if (virtualId_ >= 0) kr4v_virtual_detach(virtualId_);
}

SANE_Status ScannerHandle::control(SANE_Int index, SANE_Action action, void* value, SANE_Int* info) {
    return options_.control(index, action, value, info);
}

SANE_Status ScannerHandle::parameters(SANE_Parameters* parameters) const {
    if (parameters == nullptr) return SANE_STATUS_INVAL;
    // During a scan, the scan's own; otherwise what a scan would give now.
    *parameters = session_ && session_->running() ? session_->parameters() : planScan(options_.settings()).parameters;
    return SANE_STATUS_GOOD;
}

SANE_Status ScannerHandle::start() {
    // A scan still running (its rows not all read) ends before the next.
    session_.reset();
    // Clears any cancel left from before, so it cannot end the new scan.
    cancelRequested_.store(false, std::memory_order_release);
    return ScanSession::start(options_.settings(), cancelRequested_, session_);
}

SANE_Status ScannerHandle::read(SANE_Byte* data, SANE_Int maxLength, SANE_Int* length) {
    if (length == nullptr) return SANE_STATUS_INVAL;
    *length = 0;
    if (data == nullptr || maxLength < 0) return SANE_STATUS_INVAL;
    // With no session, a read after a cancel reports CANCELLED, and any other read reports INVAL.
    if (!session_) return cancelRequested_.load(std::memory_order_acquire) ? SANE_STATUS_CANCELLED : SANE_STATUS_INVAL;
    return session_->read(data, maxLength, length);
}

}  // namespace kr4v::sane
