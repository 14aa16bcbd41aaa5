/*
 * Scanner owns one ScannerState and forwards each public call to the matching free routine. Any
 * exception escaping a routine becomes a return of 0. Calls that take a record pointer return 0 at
 * once when it is null. defaultScanner gives one shared instance, built on first use.
 */
#include "interface/scanner.h"

#include "interface/connection.h"
#include "interface/device_services.h"
#include "interface/information.h"
#include "interface/scan_control.h"
#include "interface/scan_parameters.h"
#include "interface/scanner_state.h"
#include "interface/test_entry.h"
#include "platform/process_end.h"

namespace kr4v {

namespace {

template <typename Work>
int32_t guarded(Work&& work) noexcept {
    // Every exception is caught here, so none leaves a public call, and 0 is their shared failure
    // value.
    try {
        return work();
    } catch (...) {
        return 0;
    }
}

template <typename Record, typename Routine>
int32_t withRecord(ScannerState& s, Record* record, Routine routine) noexcept {
    // A null record is refused before the routine runs.
    if (!record) return 0;
    return guarded([&] { return routine(s, *record); });
}

}  // namespace

Scanner::Scanner(uint32_t scannerSlot) : state_(std::make_unique<ScannerState>()) {
    state_->scannerSlot = scannerSlot;
}

Scanner::~Scanner() {
    // A process that is ending has no reader left to stop and no reads left
    // to wait for; what the instance holds goes with the process.
    if (platform::processEnding()) {
        // The state is released from ownership and never destroyed, so no reader join or
        // connection close runs while the process ends.
        static_cast<void>(state_.release());
        return;
    }
    // Otherwise closeConnection does the teardown, and any exception is swallowed so the
    // destructor cannot throw.
    guarded([&] { return closeConnection(*state_); });
}

int32_t Scanner::open() {
    return guarded([&] {
        // lastResult keeps the open sequence's result for later routines, and the value read back
        // is what the call returns.
        state_->lastResult = openSequence(*state_);
        return state_->lastResult.load();
    });
}

int32_t Scanner::close() { return guarded([&] { return closeConnection(*state_); }); }

int32_t Scanner::getVersionInfo(VersionInfoRecord* r) { return withRecord(*state_, r, kr4v::getVersionInfo); }
int32_t Scanner::getDeviceInfo(DeviceInfoRecord* r) { return withRecord(*state_, r, kr4v::getDeviceInfo); }
int32_t Scanner::getGammaInfo(GammaInfoRecord* r) { return withRecord(*state_, r, kr4v::getGammaInfo); }
int32_t Scanner::setParameters(ScanParameters* r) { return withRecord(*state_, r, kr4v::setParameters); }
int32_t Scanner::getParameters(ParameterReport* r) { return withRecord(*state_, r, kr4v::getParameters); }
int32_t Scanner::startScan(StartScanRecord* r) { return withRecord(*state_, r, kr4v::startScan); }
int32_t Scanner::readScannedData(ReadDataRecord* r) { return withRecord(*state_, r, kr4v::readScannedData); }
int32_t Scanner::stopScan(StatusRecord* r) { return withRecord(*state_, r, kr4v::stopScan); }
int32_t Scanner::carriageHome(StatusRecord* r) { return withRecord(*state_, r, kr4v::carriageHome); }
int32_t Scanner::powerControl(PowerRecord* r) { return withRecord(*state_, r, kr4v::powerControl); }
int32_t Scanner::getDeviceStatus(DeviceStatusRecord* r) { return withRecord(*state_, r, kr4v::getDeviceStatus); }
// The key-code byte itself serves as the record, so a null pointer returns 0.
int32_t Scanner::getKeyStatus(uint8_t* keyCode) { return withRecord(*state_, keyCode, kr4v::getKeyStatus); }

// data reaches testEntry without a null check; only exceptions are caught.
int32_t Scanner::testEntry(uint32_t request, void* data) {
    return guarded([&] { return kr4v::testEntry(*state_, request, data); });
}

Scanner& defaultScanner() {
    // A function-local static built on the first call without a slot argument; C++ makes that
    // first construction happen once even with concurrent callers.
    static Scanner instance;
    return instance;
}

}  // namespace kr4v
