// The sensor carriage: a position in 600-dpi lines below home that moves at
// a fixed speed on the driver's clock (kr4v_port_now_ms), so a test's fake
// clock drives it. A move runs from wherever the carriage is at that moment.
#ifndef KR4V_EMULATOR_CARRIAGE_H
#define KR4V_EMULATOR_CARRIAGE_H

#include <cstdint>

namespace kr4v::virt {

class Carriage {
public:
    explicit Carriage(uint32_t linesPerSecond = 4000) : linesPerSecond_(linesPerSecond) {}

    // Starts a move to `line`; `extraMs` adds a settling run at the end (the
    // homing run of a park). Returns the move's duration in milliseconds.
    uint64_t moveTo(double line, uint64_t nowMs, uint32_t extraMs = 0);
    // The carriage is at `line` now (it followed a scan's lines there).
    void placeAt(double line, uint64_t nowMs);

    double position(uint64_t nowMs) const;
    bool moving(uint64_t nowMs) const { return nowMs < endMs_; }
    // Whole milliseconds a move of `lines` takes; a shorter move shows no busy time.
    uint64_t travelMs(double lines) const;

private:
    uint32_t linesPerSecond_;
    double from_ = 0;
    double to_ = 0;
    uint64_t startMs_ = 0;
    uint64_t travelMs_ = 0;  // time spent travelling; the rest until endMs_ settles
    uint64_t endMs_ = 0;
};

}  // namespace kr4v::virt

#endif
