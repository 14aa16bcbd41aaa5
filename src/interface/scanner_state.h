#pragma once
// ScannerState: the one process-wide record of the driver. It exists from
// load to unload, every export and the reader thread reach it through
// `scannerState`, and it is never copied. Its fields are grouped by the
// subsystem that owns them; each group lives beside its subsystem's code.

#include "calibration/calibration_fields.h"
#include "imaging/imaging_fields.h"
#include "interface/connection_fields.h"
#include "interface/scan_fields.h"
#include "interface/scan_parameter_fields.h"
#include "transport/transport_fields.h"

namespace kr4v {

struct ScannerState : ConnectionFields,
                      ScanParameterFields,
                      ScanFields,
                      TransportFields,
                      CalibrationFields,
                      ImagingFields {};

extern ScannerState scannerState;

// Returns every field to its initial value (as at load), releasing what the
// record owns. For tests and for nothing else: the driver never resets.
void resetScannerState();

}  // namespace kr4v
