/*
 * Moves the carriage linearly between two lines on the caller's clock. moveTo starts from wherever
 * position() puts the carriage now, placeAt jumps with no travel, and moving() stays true through
 * any extra settling time after the travel ends.
 */
#include "emulator/carriage.h"

#include <cmath>

namespace kr4v::virt {

uint64_t Carriage::travelMs(double lines) const {
    // The result is truncated to whole milliseconds: at 4000 lines per second a 3-line move takes
    // 0.75 ms and gives 0, so it shows no busy time.
    return static_cast<uint64_t>(std::fabs(lines) * 1000.0 / linesPerSecond_);
}

uint64_t Carriage::moveTo(double line, uint64_t nowMs, uint32_t extraMs) {
    from_ = position(nowMs);
    to_ = line;
    startMs_ = nowMs;
    travelMs_ = travelMs(to_ - from_);
    endMs_ = nowMs + travelMs_ + extraMs;
    return travelMs_ + extraMs;
}

void Carriage::placeAt(double line, uint64_t nowMs) {
    from_ = to_ = line;
    startMs_ = nowMs;
    travelMs_ = 0;
    endMs_ = nowMs;
}

double Carriage::position(uint64_t nowMs) const {
    if (nowMs >= startMs_ + travelMs_ || travelMs_ == 0) return to_;
    // The fraction of travel done runs from 0 at startMs_ to just under 1; the guard above returns
    // to_ from the end of travel on and avoids dividing by zero.
    const double done = double(nowMs - startMs_) / double(travelMs_);
    return from_ + (to_ - from_) * done;
}

}  // namespace kr4v::virt
