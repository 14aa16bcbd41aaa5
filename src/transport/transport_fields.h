#pragma once
// ScannerState fields owned by the device transport: path table, pipe retries, channel selector and read ring.

#include <array>
#include <cstdint>

namespace kr4v {

struct TransportFields {
};

}  // namespace kr4v
