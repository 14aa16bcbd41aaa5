#include <cstring>

#include "commands/command_port.h"
#include "commands/misc_control.h"
#include "interface/connection.h"
#include "interface/device_services.h"
#include "interface/firmware_check.h"
#include "interface/scan_control.h"
#include "interface/scanner_state.h"
#include "interface/test_entry.h"

namespace kr4v {

namespace {

constexpr uint8_t kTestModeCommand = 0x25;

// Opens a connection for the request when none is open. Returns 0 when no
// scanner could be opened, or none is open during a scan; *openedHere = 1
// when this call opened it.
int32_t ensureConnection(ScannerState& s, int32_t* openedHere) {
    *openedHere = 0;
    if (s.controlHandle != platform::kInvalidHandle) return 1;
    // A scan runs on the connection it was started on; none is opened (and
    // closed again) beside it.
    if (scanRunning(s)) return 0;
    int32_t opened = 0;
    if (openFirstScanner(s, &opened) == 0 || !opened) return 0;
    *openedHere = 1;
    // The driver flag is neither read nor set here.
    s.lastResult = downloadFirmware(s);
    return 1;
}

void sendTestMode(ScannerState& s, uint8_t value) {
    s.requestScratch[0] = value;
    CommandPort port = commandPortOf(s);
    s.lastResult = ProcessCommandMiscControl(port, kTestModeCommand, s.requestScratch.data(), s.requestScratch.data());
}
constexpr uint8_t kStatusCommand = 0x17;

}  // namespace

int32_t testEntry(ScannerState& s, uint32_t request, void* data) {
    s.testModeEntered = 1;
    int32_t openedHere = 0;
    if (!ensureConnection(s, &openedHere)) return 0;

    switch (static_cast<uint16_t>(request)) {
        case kRequestReady: return 1;
        case kRequestBusy: return queryBusy(s) == 0 ? 1 : 0;
        case kRequestTestModeOff: sendTestMode(s, 0); break;
        case kRequestTestModeOn:
            sendTestMode(s, 3);
            s.lastResult = 1;
            break;
        case kRequestKeys: {
            const uint8_t key = queryKeys(s);
            if (data) *static_cast<uint8_t*>(data) = key;
            break;
        }
        case kRequestSkipShading:
            if (data) std::memcpy(&s.skipShading, data, sizeof s.skipShading);
            break;
        case kRequestDirectRead:
            if (data) {
                s.directReadPace = *static_cast<const int8_t*>(data);
                s.directReadMode = 1;
            }
            break;
        default: break;
    }
    if (openedHere) closeControlHandle(s);
    return s.lastResult;
}

int32_t queryBusy(ScannerState& s) {
    std::array<uint8_t, 64> buffer{};
    fillCommandBlock(buffer.data(), kStatusCommand);
    CommandPort port = commandPortOf(s);
    s.lastResult = ProcessCommandMiscControl(port, kStatusCommand, buffer.data(), buffer.data());
    return buffer[1] == 0 ? 1 : 0;
}

}  // namespace kr4v
