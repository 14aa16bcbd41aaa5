#pragma once
// ScannerState fields owned by the command set: shared request and response buffers, line order table.

#include <array>
#include <cstdint>

namespace kr4v {

struct CommandFields {
};

}  // namespace kr4v
