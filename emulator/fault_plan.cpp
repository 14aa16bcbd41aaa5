/*
 * Keeps ordered lists of counted fault rules and answers each request with the first rule that
 * still applies, using up one of its counts.
 */
#include "emulator/fault_plan.h"

namespace kr4v::virt {

void FaultPlan::addBusy(int times, int command, SubChannel channel) {
    // A count of 0 adds no rule, and a negative count never runs out.
    if (times != 0) rules_.push_back({Answer::Busy, channel, command, times});
}

void FaultPlan::addRefusal(int command, int times, SubChannel channel) {
    if (times != 0) rules_.push_back({Answer::Refuse, channel, command, times});
}

void FaultPlan::addControlFailure(uint32_t controlCode, int times, int skip) {
    if (times != 0) controlRules_.push_back({controlCode, skip, times});
}

void FaultPlan::clear() {
    rules_.clear();
    controlRules_.clear();
}

FaultPlan::Answer FaultPlan::answerFor(SubChannel channel, uint8_t command) {
    // Rules are tried in the order added, so an earlier matching rule hides later ones until its
    // count is spent.
    for (Rule& rule : rules_) {
        if (rule.remaining == 0 || rule.channel != channel) continue;
        if (rule.command >= 0 && rule.command != command) continue;
        if (rule.remaining > 0) --rule.remaining;
        return rule.answer;
    }
    return Answer::Run;
}

bool FaultPlan::failControl(uint32_t controlCode) {
    for (ControlRule& rule : controlRules_) {
        if (rule.remaining == 0 || (rule.code != 0 && rule.code != controlCode)) continue;
        // A matching control rule first lets skip calls through; for example, skip 2 with times 1
        // fails only the third matching call.
        if (rule.skip > 0) {
            --rule.skip;
            continue;
        }
        if (rule.remaining > 0) --rule.remaining;
        return true;
    }
    return false;
}

}  // namespace kr4v::virt
