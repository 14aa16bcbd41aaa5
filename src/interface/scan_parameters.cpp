#include "interface/scan_parameters.h"

#include "calibration/calibration_settings.h"
#include "calibration/settings_file.h"
#include "interface/connection.h"
#include "interface/default_gamma.h"
#include "interface/firmware_check.h"
#include "interface/mode_routines.h"
#include "interface/scan_control.h"
#include "interface/scan_geometry.h"
#include "interface/scanner_state.h"

namespace kr4v {

namespace {

void applyMode(ScanParameterFields& s, uint16_t scanMode) {
    const ModeTraits* traits = modeTraits(scanMode);
    if (!traits) return;
    s.channelLayout = traits->channelLayout;
    s.sampleBits = traits->sampleBits;
    s.wideSamples = traits->wideSamples;
    const ModeRoutines routines = modeRoutines(scanMode);
    s.rowConverter = routines.rowConverter;
    s.readerProc = routines.readerProc;
    s.scanMode = scanMode;
}

// The caller's table is used as passed and never released here; without one
// (and outside test mode) the library builds its default.
int32_t chooseGamma(ScannerState& s, const ScanParameters& record) {
    s.gammaTable = record.gammaTable;
    if (record.gammaTable == nullptr && !s.testModeEntered) return buildDefaultGamma(s, record.scanMode);
    s.gammaOwned = 0;
    return 1;
}

bool isTransparencySource(uint8_t lightSource) { return lightSource == 1 || lightSource == 2; }

}  // namespace

void readPositionSettings(ScanParameterFields& s) {
    const PositionSettings p = kr4v::readPositionSettings(locateSettingsFile());
    s.leftAdd = p.leftAdd;
    s.topAdd = p.topAdd;
    s.kStartY = p.kStartY;
    s.taLeftAdd = p.taLeftAdd;
    s.taTopAdd = p.taTopAdd;
    s.taKStartY = p.taKStartY;
}

int32_t recheckFirmware(ScannerState& s, ScanParameters& record) {
    uint8_t flag = 0;
    s.lastResult = readDriverFlag(s, &flag);
    if (flag == kFirmwareLoadedFlag) {
        int32_t present = 0;
        s.lastResult = queryFirmwareState(s, &present);
        if (!present) {
            s.lastResult = downloadFirmware(s);
            s.calibrationNeeded = 1;
        }
        return 1;
    }
    // The scanner was replugged (or never opened): find it again and load it.
    int32_t opened = 0;
    if (openFirstScanner(s, &opened) == 0) {
        record.status = statusNoScanner;
        return 0;
    }
    if (!opened) return 0;
    s.lastResult = downloadFirmware(s);
    s.lastResult = markFirmwareLoaded(s);
    return 1;
}

int32_t setParameters(ScannerState& s, ScanParameters& record) {
    // A scan still running ends here: its reader reads the layout of its own
    // parameters, which the converter chosen below would not follow.
    stopRunningScan(s);
    const ResolutionChoice choice = chooseResolution(record.resolution, record.scanMode);
    const ScanGeometry geometry = computeGeometry(record, choice);
    // Refused before any device traffic: a following StartScan will not run.
    s.parametersValid = 0;
    if (!geometryAcceptable(record, geometry)) return 0;

    readPositionSettings(s);
    if (!recheckFirmware(s, record)) return 0;

    if (record.scanMode == scanModeGray16 || record.scanMode == scanModeColor48) s.sampleBits = 16;
    record.resolution = roundResolution(s, record.resolution, record.scanMode);
    if (s.mode1200) record.resolution = 600;
    record.status = statusOk;

    static_cast<ScanGeometry&>(s) = geometry;
    s.lineArtThreshold = record.lineArtThreshold;
    s.scanOption = record.scanOption;
    const int32_t gammaReady = chooseGamma(s, record);
    applyMode(s, record.scanMode);
    s.transparencyAdapter = isTransparencySource(record.lightSource) ? 1 : 0;
    if (!gammaReady) return 0;  // out of memory for the default table
    s.parametersValid = 1;
    return s.lastResult;
}

int32_t getParameters(ScannerState& s, ParameterReport& record) {
    record.status = statusOk;
    record.xResolution = s.xResolution;
    record.yResolution = s.yResolution;
    record.rowBytes = s.rowBytes;
    record.outputLines = s.outputLines;
    return 1;
}

}  // namespace kr4v
