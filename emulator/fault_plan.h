// Faults a test asks the virtual scanner for: busy or refusing answers to
// chosen requests, and device-control calls that fail outright.
#ifndef KR4V_EMULATOR_FAULT_PLAN_H
#define KR4V_EMULATOR_FAULT_PLAN_H

#include <cstdint>
#include <vector>

#include "emulator/wire_format.h"

namespace kr4v::virt {

class FaultPlan {
public:
    enum class Answer { Run, Busy, Refuse };

    void addBusy(int times, int command, SubChannel channel);
    void addRefusal(int command, int times, SubChannel channel);
    void addControlFailure(uint32_t controlCode, int times, int skip);
    void clear();

    // What to answer to `command` on `channel`; uses up one count.
    Answer answerFor(SubChannel channel, uint8_t command);
    // True when this device-control call must fail; uses up one count.
    bool failControl(uint32_t controlCode);

private:
    struct Rule {
        Answer answer;
        SubChannel channel;
        int command;  // -1: any
        int remaining;  // -1: for ever
    };
    struct ControlRule {
        uint32_t code;  // 0: any
        int skip;
        int remaining;
    };
    std::vector<Rule> rules_;
    std::vector<ControlRule> controlRules_;
};

}  // namespace kr4v::virt

#endif
