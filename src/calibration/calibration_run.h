#pragma once
// The offset, gain and exposure calibration: a closed-loop search in six
// stages that brings each colour's dark and white levels into the targets of
// the settings file. Results are left in the calibration fields (AFE bytes,
// working and calibrated exposures, shading switches, captureOk).

#include <cstdint>
#include <functional>

#include "calibration/calibration_fields.h"
#include "calibration/calibration_settings.h"
#include "calibration/line_capture.h"
#include "commands/command_port.h"

namespace kr4v {

// Reads the settings file and runs the calibration at `startLine`, capturing
// through `port`. Returns the verdict of the run's last capture (1 or 0).
int32_t runCalibration(CommandPort& port, CalibrationFields& fields, uint16_t startLine);

// The capture a run makes its measurements with (captureLines on the
// scanner's port in the driver).
using LineCapture = std::function<int32_t(const CaptureRequest&, CaptureShape&)>;

// The run itself, with the settings already read and the capture given.
int32_t runCalibrationWith(CalibrationFields& fields, uint16_t startLine,
                           const CalibrationSettings& settings, const LineCapture& capture);

}  // namespace kr4v
