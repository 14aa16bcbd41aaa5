#include "interface/information.h"

#include "interface/scanner_state.h"

namespace kr4v {

namespace {

struct GammaShape {
    uint16_t inputBits;
    uint16_t outputBits;
};

// The gamma tables SetParameters accepts and builds: 12-bit index to 8-bit
// value for the 8-bit modes, 16 to 16 for the 16-bit modes.
GammaShape gammaShapeOf(uint16_t scanMode) {
    switch (scanMode) {
        case scanModeLineArt:
        case scanModeGray8:
        case scanModeColor24: return {12, 8};
        case scanModeGray16:
        case scanModeColor48: return {16, 16};
        default: return {8, 8};
    }
}

}  // namespace

int32_t getVersionInfo(ScannerState&, VersionInfoRecord& record) {
    record.major = 1;
    record.minor = 2;
    return 1;
}

int32_t getGammaInfo(ScannerState&, GammaInfoRecord& record) {
    record.status = statusOk;
    const GammaShape shape = gammaShapeOf(record.scanMode);
    record.inputBits = shape.inputBits;
    record.outputBits = shape.outputBits;
    return 1;
}

int32_t getDeviceStatus(ScannerState& s, DeviceStatusRecord& record) {
    const bool open = s.controlHandle != platform::kInvalidHandle;
    record.status = open ? statusOk : statusNotOpen;
    for (uint8_t& b : record.reserved) b = 0;
    return 1;
}

}  // namespace kr4v
