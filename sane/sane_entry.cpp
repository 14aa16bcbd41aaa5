// The SANE entry points. Built twice: with KR4V_SANE_PREFIX sane_kr4v_ for
// SANE's dll loader, and with sane_ for a library that stands in for
// libsane itself. Each entry is a thin wrapper: nothing thrown inside
// crosses it.
#include <atomic>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>

#include "sane/backend.h"
#include "sane/config_file.h"
#include "sane/debug_log.h"
#include "sane/sane_api.h"

#ifndef KR4V_SANE_PREFIX
#error "KR4V_SANE_PREFIX names the entry points (sane_kr4v_ or sane_)"
#endif
#ifndef KR4V_SANE_CONFIG_FOLDER
#error "KR4V_SANE_CONFIG_FOLDER is the default folder of kr4v.conf"
#endif
// Two steps make KR4V_SANE_PREFIX expand before pasting, so KR4V_SANE_ENTRY(init) becomes
// sane_kr4v_init or sane_init rather than pasting the macro's own name.
#define KR4V_SANE_JOIN2(a, b) a##b
#define KR4V_SANE_JOIN(a, b) KR4V_SANE_JOIN2(a, b)
#define KR4V_SANE_ENTRY(name) KR4V_SANE_JOIN(KR4V_SANE_PREFIX, name)
// C linkage and default visibility let a loader find each entry by its plain name.
#define KR4V_SANE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using kr4v::sane::Backend;
using kr4v::sane::debugPrint;
using kr4v::sane::kDebugCall;
using kr4v::sane::kDebugError;

// Build number of the back end's version code.
constexpr int kBuild = 1;

// Created by init and dropped by exit or by a later init. Until it exists, every entry that looks
// a handle up returns SANE_STATUS_INVAL or null.
std::unique_ptr<Backend> backend;
// The open handle, for sane_cancel, which may not look anything else up.
std::atomic<kr4v::sane::ScannerHandle*> openHandle{nullptr};

// Null both before init and for a handle the back end does not know.
kr4v::sane::ScannerHandle* handleOf(SANE_Handle handle) {
    return backend ? backend->find(handle) : nullptr;
}

// Runs `body`, turning anything thrown into a status.
template <typename Body>
SANE_Status guarded(const char* what, Body&& body) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        debugPrint(kDebugError, "%s: out of memory", what);
        return SANE_STATUS_NO_MEM;
    } catch (const std::exception& e) {
        debugPrint(kDebugError, "%s: %s", what, e.what());
        return SANE_STATUS_IO_ERROR;
    } catch (...) {
        debugPrint(kDebugError, "%s: unexpected failure", what);
        return SANE_STATUS_IO_ERROR;
    }
}

}  // namespace

KR4V_SANE_EXPORT SANE_Status KR4V_SANE_ENTRY(init)(SANE_Int* versionCode, SANE_Auth_Callback) {
    kr4v::sane::readDebugLevel();
    debugPrint(kDebugCall, "init");
    // Written before the back end is built, so the caller gets the version even when init then
    // fails. Major 1, minor 0, build 1 give 0x01000001.
    if (versionCode != nullptr) *versionCode = SANE_VERSION_CODE(SANE_CURRENT_MAJOR, SANE_CURRENT_MINOR, kBuild);
    return guarded("init", [] {
        // Cleared before the old back end is dropped, so cancel can no longer reach any handle
        // from it.
        openHandle.store(nullptr);
        backend.reset();
        // getenv returns null when SANE_CONFIG_DIR is unset; configFolders receives that together
        // with the built-in folder.
        const auto folders = kr4v::sane::configFolders(std::getenv("SANE_CONFIG_DIR"), KR4V_SANE_CONFIG_FOLDER);
        backend = std::make_unique<Backend>(kr4v::sane::loadConfig(folders));
        return SANE_STATUS_GOOD;
    });
}

KR4V_SANE_EXPORT void KR4V_SANE_ENTRY(exit)(void) {
    debugPrint(kDebugCall, "exit");
    // exit returns nothing, so the status is discarded; guarded only keeps a throw from crossing
    // the C boundary.
    guarded("exit", [] {
        openHandle.store(nullptr);
        backend.reset();
        return SANE_STATUS_GOOD;
    });
}

KR4V_SANE_EXPORT SANE_Status KR4V_SANE_ENTRY(get_devices)(const SANE_Device*** list, SANE_Bool) {
    debugPrint(kDebugCall, "get_devices");
    return guarded("get_devices", [&] { return backend ? backend->getDevices(list) : SANE_STATUS_INVAL; });
}

KR4V_SANE_EXPORT SANE_Status KR4V_SANE_ENTRY(open)(SANE_String_Const name, SANE_Handle* handle) {
    debugPrint(kDebugCall, "open %s", name != nullptr ? name : "(null)");
    return guarded("open", [&] {
        if (!backend) return SANE_STATUS_INVAL;
        const SANE_Status status = backend->open(name, handle);
        // Only a successful open is recorded. openHandle holds one handle, so a second open
        // replaces it and cancel then reaches only the newer one.
        if (status == SANE_STATUS_GOOD) openHandle.store(backend->find(*handle));
        return status;
    });
}

KR4V_SANE_EXPORT void KR4V_SANE_ENTRY(close)(SANE_Handle handle) {
    debugPrint(kDebugCall, "close");
    guarded("close", [&] {
        // The recorded handle is forgotten only when it is the one being closed, and before the
        // back end closes it.
        if (openHandle.load() == handle) openHandle.store(nullptr);
        if (backend) backend->close(handle);
        return SANE_STATUS_GOOD;
    });
}

KR4V_SANE_EXPORT const SANE_Option_Descriptor* KR4V_SANE_ENTRY(get_option_descriptor)(SANE_Handle handle,
                                                                                     SANE_Int option) {
    // Neither guarded nor logged. Null comes back for an unknown handle and, through descriptor(),
    // for an out-of-range index.
    const auto* h = handleOf(handle);
    return h != nullptr ? h->descriptor(option) : nullptr;
}

KR4V_SANE_EXPORT SANE_Status KR4V_SANE_ENTRY(control_option)(SANE_Handle handle, SANE_Int option, SANE_Action action,
                                                           void* value, SANE_Int* info) {
    debugPrint(kDebugCall, "control_option %d, action %d", option, static_cast<int>(action));
    return guarded("control_option", [&] {
        auto* h = handleOf(handle);
        return h != nullptr ? h->control(option, action, value, info) : SANE_STATUS_INVAL;
    });
}

KR4V_SANE_EXPORT SANE_Status KR4V_SANE_ENTRY(get_parameters)(SANE_Handle handle, SANE_Parameters* parameters) {
    return guarded("get_parameters", [&] {
        const auto* h = handleOf(handle);
        return h != nullptr ? h->parameters(parameters) : SANE_STATUS_INVAL;
    });
}

KR4V_SANE_EXPORT SANE_Status KR4V_SANE_ENTRY(start)(SANE_Handle handle) {
    debugPrint(kDebugCall, "start");
    return guarded("start", [&] {
        auto* h = handleOf(handle);
        return h != nullptr ? h->start() : SANE_STATUS_INVAL;
    });
}

KR4V_SANE_EXPORT SANE_Status KR4V_SANE_ENTRY(read)(SANE_Handle handle, SANE_Byte* data, SANE_Int maxLength,
                                                 SANE_Int* length) {
    return guarded("read", [&] {
        auto* h = handleOf(handle);
        if (h == nullptr) {
            // Zeroed so a front end that reads `length` after a failure sees no data.
            if (length != nullptr) *length = 0;
            return SANE_STATUS_INVAL;
        }
        return h->read(data, maxLength, length);
    });
}

// May run in a signal handler: no lookup, no lock, no allocation, no log.
KR4V_SANE_EXPORT void KR4V_SANE_ENTRY(cancel)(SANE_Handle handle) {
    // One atomic load and a pointer comparison, nothing else, so a handle other than the recorded
    // one is ignored.
    kr4v::sane::ScannerHandle* open = openHandle.load();
    if (open != nullptr && open == handle) open->cancel();
}

KR4V_SANE_EXPORT SANE_Status KR4V_SANE_ENTRY(set_io_mode)(SANE_Handle handle, SANE_Bool nonBlocking) {
    // The handle is checked first, so an unknown handle gives SANE_STATUS_INVAL whichever mode is
    // asked for.
    if (handleOf(handle) == nullptr) return SANE_STATUS_INVAL;
    return nonBlocking == SANE_FALSE ? SANE_STATUS_GOOD : SANE_STATUS_UNSUPPORTED;
}

// No descriptor to select on is offered, whatever the handle.
KR4V_SANE_EXPORT SANE_Status KR4V_SANE_ENTRY(get_select_fd)(SANE_Handle, SANE_Int*) {
    return SANE_STATUS_UNSUPPORTED;
}
