#pragma once
// Scanner: one driver instance and the operations of the fifteen exports on
// it. The exports use the default instance; a host that drives several
// scanners from one process makes a Scanner for each and calls the same
// operations on each, from one thread per instance. Instances share only
// the device port and the library clock, both process-wide.
//
// Every operation returns what its export returns; a null record is refused
// with 0, and nothing thrown inside crosses an operation.

#include <cstdint>
#include <memory>

#include "kr4vspi/kr4vspi.h"

namespace kr4v {

struct ScannerState;

class Scanner {
public:
    // An instance that opens interface slot `scannerSlot` (the enumeration
    // member index, 0 for the first scanner attached).
    explicit Scanner(uint32_t scannerSlot = 0);
    // Stops a scan still running (its reader ends, its reads are cancelled
    // and completed) and closes the connection.
    ~Scanner();
    Scanner(const Scanner&) = delete;
    Scanner& operator=(const Scanner&) = delete;

    int32_t open();
    int32_t close();
    int32_t getVersionInfo(VersionInfoRecord* record);
    int32_t getDeviceInfo(DeviceInfoRecord* record);
    int32_t getGammaInfo(GammaInfoRecord* record);
    int32_t setParameters(ScanParameters* record);
    int32_t getParameters(ParameterReport* record);
    int32_t startScan(StartScanRecord* record);
    int32_t readScannedData(ReadDataRecord* record);
    int32_t stopScan(StatusRecord* record);
    int32_t carriageHome(StatusRecord* record);
    int32_t powerControl(PowerRecord* record);
    int32_t getDeviceStatus(DeviceStatusRecord* record);
    int32_t getKeyStatus(uint8_t* keyCode);
    int32_t testEntry(uint32_t request, void* data);

    // The instance's record.
    ScannerState& state() { return *state_; }

private:
    std::unique_ptr<ScannerState> state_;
};

// The instance behind the exports, made at its first use and ended with the
// library (or the process).
Scanner& defaultScanner();

}  // namespace kr4v
