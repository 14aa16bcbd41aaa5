// The fifteen exports. Each checks its record (a null record is refused with
// 0) and hands over to the routine that does the work; nothing thrown inside
// the library crosses this boundary.
#include <exception>

#include "interface/connection.h"
#include "interface/device_services.h"
#include "interface/information.h"
#include "interface/scan_control.h"
#include "interface/scan_parameters.h"
#include "interface/scanner_state.h"
#include "interface/test_entry.h"
#include "kr4vspi/kr4vspi.h"

namespace {

template <typename Work>
int32_t guarded(Work&& work) noexcept {
    try {
        return work();
    } catch (...) {
        return 0;
    }
}

template <typename Record, typename Routine>
int32_t withRecord(Record* record, Routine routine) noexcept {
    if (!record) return 0;
    return guarded([&] { return routine(*record); });
}

}  // namespace

extern "C" {

int32_t kr4v_open(void) {
    return guarded([] {
        kr4v::scannerState.lastResult = kr4v::openSequence();
        return kr4v::scannerState.lastResult.load();
    });
}

int32_t kr4v_close(void) { return guarded([] { return kr4v::closeConnection(); }); }

int32_t GetVersionInfo(VersionInfoRecord* record) { return withRecord(record, kr4v::getVersionInfo); }
int32_t GetDeviceInfo(DeviceInfoRecord* record) { return withRecord(record, kr4v::getDeviceInfo); }
int32_t GetGammaInfo(GammaInfoRecord* record) { return withRecord(record, kr4v::getGammaInfo); }
int32_t SetParameters(ScanParameters* record) { return withRecord(record, kr4v::setParameters); }
int32_t GetParameters(ParameterReport* record) { return withRecord(record, kr4v::getParameters); }
int32_t StartScan(StartScanRecord* record) { return withRecord(record, kr4v::startScan); }
int32_t ReadScannedData(ReadDataRecord* record) { return withRecord(record, kr4v::readScannedData); }
int32_t StopScan(StatusRecord* record) { return withRecord(record, kr4v::stopScan); }
int32_t CarriageHome(StatusRecord* record) { return withRecord(record, kr4v::carriageHome); }
int32_t PowerControl(PowerRecord* record) { return withRecord(record, kr4v::powerControl); }
int32_t GetDeviceStatus(DeviceStatusRecord* record) { return withRecord(record, kr4v::getDeviceStatus); }
int32_t GetKeyStatus(uint8_t* keyCode) { return withRecord(keyCode, kr4v::getKeyStatus); }
int32_t TestEntry(uint32_t request, void* data) {
    return guarded([&] { return kr4v::testEntry(request, data); });
}

}  // extern "C"
