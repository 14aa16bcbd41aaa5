#include "interface/mode_routines.h"

#include "kr4vspi/kr4vspi.h"

namespace kr4v {

ModeRoutines modeRoutines(uint16_t scanMode) {
    switch (scanMode) {
        default: return {nullptr, nullptr};
    }
}

}  // namespace kr4v
