// The fifteen exports: each hands its record to the default instance.
#include "interface/scanner.h"
#include "kr4vspi/kr4vspi.h"

using kr4v::defaultScanner;

extern "C" {

// Every export forwards to defaultScanner(), so all fifteen reach the same instance and share its
// connection and scan state; kr4v_open and kr4v_close take no record at all.
int32_t kr4v_open(void) { return defaultScanner().open(); }
int32_t kr4v_close(void) { return defaultScanner().close(); }
// Each record pointer is handed on as it is, without a check here.
int32_t GetVersionInfo(VersionInfoRecord* record) { return defaultScanner().getVersionInfo(record); }
int32_t GetDeviceInfo(DeviceInfoRecord* record) { return defaultScanner().getDeviceInfo(record); }
int32_t GetGammaInfo(GammaInfoRecord* record) { return defaultScanner().getGammaInfo(record); }
int32_t SetParameters(ScanParameters* record) { return defaultScanner().setParameters(record); }
int32_t GetParameters(ParameterReport* record) { return defaultScanner().getParameters(record); }
int32_t StartScan(StartScanRecord* record) { return defaultScanner().startScan(record); }
int32_t ReadScannedData(ReadDataRecord* record) { return defaultScanner().readScannedData(record); }
int32_t StopScan(StatusRecord* record) { return defaultScanner().stopScan(record); }
int32_t CarriageHome(StatusRecord* record) { return defaultScanner().carriageHome(record); }
// PowerControl and GetKeyStatus talk to the scanner outside a scan through the instance's
// connection.
int32_t PowerControl(PowerRecord* record) { return defaultScanner().powerControl(record); }
int32_t GetDeviceStatus(DeviceStatusRecord* record) { return defaultScanner().getDeviceStatus(record); }
// Unlike the others, the key code comes back through a bare byte rather than a record.
int32_t GetKeyStatus(uint8_t* keyCode) { return defaultScanner().getKeyStatus(keyCode); }
// The request decides what data means; the pointer is passed on untyped.
int32_t TestEntry(uint32_t request, void* data) { return defaultScanner().testEntry(request, data); }

}  // extern "C"
