#pragma once
// ScannerState: the record of one driver instance. The exports work on the
// default instance (defaultScanner, interface/scanner.h); a host that
// serves several scanners makes one Scanner per scanner. Below the
// interface nothing knows this record: each routine receives the field group,
// command port or scan session it works on. The record is never copied.

#include "calibration/calibration_fields.h"
#include "interface/connection_fields.h"
#include "interface/scan_fields.h"
#include "interface/scan_parameter_fields.h"
#include "transport/transport_fields.h"

namespace kr4v {

struct ScannerState : ConnectionFields,
                      ScanParameterFields,
                      ScanFields,
                      TransportFields,
                      CalibrationFields {
    ScannerState() = default;
    ScannerState(const ScannerState&) = delete;
    ScannerState& operator=(const ScannerState&) = delete;
};

}  // namespace kr4v
