// Commands about the scanner itself: status, identification, power, test
// mode, parking and the transparency adapter move.
#include "emulator/command_dispatcher.h"

namespace kr4v::virt {

namespace {

void putLe16(Frame& f, size_t at, uint16_t v) {
    f[at] = uint8_t(v);
    f[at + 1] = uint8_t(v >> 8);
}

}  // namespace

// Byte 3: 1 while the carriage moves, 3 while the lamps warm up, else 0.
// Byte 4: bit 0 adapter fitted, bit 1 carriage at home, bit 2 scan started.
uint8_t handleStatusQuery(Core& core, const Frame&, Frame& response, Completions&) {
    const uint64_t now = core.now();
    response[3] = core.stateByte(now);
    const bool home = !core.carriage.moving(now) && core.carriage.position(now) == Geometry::kHomeLine;
    response[4] = uint8_t((core.options.adapter ? 1 : 0) | (home ? 2 : 0) | (core.pipe.stream ? 4 : 0));
    return kStatusAccepted;
}

uint8_t handleIdentify(Core& core, const Frame&, Frame& response, Completions&) {
    for (size_t i = 0; i < core.options.ids.size(); ++i) putLe16(response, 2 + 2 * i, core.options.ids[i]);
    for (int i = 0; i < 4; ++i) response[10 + i] = uint8_t(core.options.id5 >> (8 * i));
    return kStatusAccepted;
}

// Power command: the lamps come on and warm up.
uint8_t handlePower(Core& core, const Frame&, Frame&, Completions&) {
    ++core.registers.powerCommands;
    core.warmUntilMs = core.now() + core.options.warmupMs;
    return kStatusAccepted;
}

uint8_t handleTestMode(Core& core, const Frame& request, Frame&, Completions&) {
    core.registers.testMode = request[2];
    return kStatusAccepted;
}

// Park: back to home, then a homing run against the home sensor.
uint8_t handlePark(Core& core, const Frame&, Frame&, Completions&) {
    core.carriage.moveTo(Geometry::kHomeLine, core.now(), core.options.parkMs);
    return kStatusAccepted;
}

// Adapter move: the carriage travels D lines further down (bytes 2-3).
uint8_t handleAdapterMove(Core& core, const Frame& request, Frame&, Completions&) {
    const uint16_t distance = uint16_t(request[2] | request[3] << 8);
    core.registers.lastAdapterMove = distance;
    const uint64_t now = core.now();
    core.carriage.moveTo(core.carriage.position(now) + distance, now);
    return kStatusAccepted;
}

}  // namespace kr4v::virt
