// The firmware side's own options of kr4v_virtual_attach: identification,
// start-up condition, fault injection, carriage and pacing. Every other key
// belongs to the scene (SceneOptions).
#ifndef KR4V_EMULATOR_CORE_OPTIONS_H
#define KR4V_EMULATOR_CORE_OPTIONS_H

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "emulator/scene.h"

namespace kr4v::virt {

struct CoreOptions {
    std::string name = "scanner";                   // "name": part of the interface path
    std::array<uint16_t, 4> ids{0x0003, 0x4B52, 0x0120, 0x0001};  // "id1".."id4" (0x2E bytes 2-9)
    uint32_t id5 = 0x00000600;                      // "id5" (0x2E bytes 10-13)
    bool firmware = false;                          // "firmware": attach already running firmware
    uint8_t driverFlag = 0;                         // "flag": driver flag at attach
    int busy = 0;                                   // "busy": answer the first N commands busy
    std::vector<int> refused;                       // "refuse": command codes always refused
    bool adapter = true;                            // "adapter": transparency adapter fitted
    int arrangement = 5;                            // "arrangement": plane order code 0..5
    bool paced = false;                             // "paced": lines at the sensor's line time
    uint32_t carriageSpeed = 4000;                  // "carriage-speed": 600-dpi lines per second
    uint32_t parkMs = 300;                          // "park-ms": homing run after reaching home
    uint32_t warmupMs = 500;                        // "warmup-ms": lamp warm-up after 0x10
    uint32_t exposureUnitNs = 4000;                 // "exposure-unit-ns": LED on-time per unit (paced)
    uint32_t minLineUs = 500;                       // "min-line-us": shortest line time (paced)
    uint32_t replayRows = 0;                        // "replay": rows recorded once and replayed (0: off)
    std::string journal;                            // "journal": file the requests are appended to
};

// Parses comma-separated key=value text; the core's keys go to `core`, the
// rest to `scene`. False (with the offending item in *error) on an unknown
// key or a bad value.
bool parseVirtualOptions(const std::string& text, CoreOptions& core, SceneOptions& scene,
                         std::string* error = nullptr);

}  // namespace kr4v::virt

#endif
