#pragma once
// ScannerState fields owned by calibration: settings kept across runs, AFE values and exposures, capture verdict.

#include <array>
#include <cstdint>

namespace kr4v {

struct CalibrationFields {
};

}  // namespace kr4v
