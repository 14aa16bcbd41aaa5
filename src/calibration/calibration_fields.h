#pragma once
// The calibration fields of a driver instance: the shading switches kept
// from the last calibration run, the AFE values and exposures it found, and
// the verdict of the last line capture. The calibration run and the shading
// acquisition receive them as their field group.

#include <array>
#include <cstdint>

#include "calibration/afe_values.h"

namespace kr4v {

struct CalibrationFields {
    // First word of each colour's exposure pair; every run sets them to 4.
    uint16_t exposureStartRed = 4;
    uint16_t exposureStartGreen = 4;
    uint16_t exposureStartBlue = 4;
    // Working exposures, sent by every capture; after a run they hold its
    // result, and later captures (shading) send them too.
    uint16_t exposureRed = 325;
    uint16_t exposureGreen = 325;
    uint16_t exposureBlue = 325;

    // AFE values of the last successful run, each 1..63.
    uint8_t afeOffsetRed = 32;
    uint8_t afeGainRed = 2;
    uint8_t afeOffsetGreen = 32;
    uint8_t afeGainGreen = 2;
    uint8_t afeOffsetBlue = 32;
    uint8_t afeGainBlue = 2;

    // Copy of the working exposures at the end of every run, programmed for
    // the scan itself.
    uint16_t calibratedExposureRed = 325;
    uint16_t calibratedExposureGreen = 325;
    uint16_t calibratedExposureBlue = 325;

    // Shading switches from the settings file (BLACKSHADING, RAWDATA,
    // FACTOR in hundredths), stored by every calibration run.
    uint16_t blackShading = 0;
    uint16_t rawData = 0;
    uint16_t shadingFactor = 100;

    // 1 when the last capture got every byte it asked for.
    int32_t captureOk = 1;
};

// The AFE values the last successful calibration run left.
inline AfeValues calibratedAfeValues(const CalibrationFields& f) {
    return {f.afeOffsetRed, f.afeGainRed, f.afeOffsetGreen, f.afeGainGreen, f.afeOffsetBlue, f.afeGainBlue};
}

// The working exposures that every capture sends.
inline ExposureValues workingExposures(const CalibrationFields& f) {
    return {f.exposureStartRed, f.exposureRed, f.exposureStartGreen,
            f.exposureGreen,    f.exposureStartBlue, f.exposureBlue};
}

}  // namespace kr4v
