/*
 * Routes each request frame to its handler and takes firmware blocks. dispatchRequest clears the
 * response and lets the fault plan answer busy or refused before any lookup. It then finds the
 * handler by sub-channel and code in a fixed table and refuses unknown pairs and any command that
 * needs firmware while none runs. The handler's return value becomes status byte 0.
 * acceptFirmwareBlock checks the block's size and data, ends any running stream, then hands the
 * block to the firmware.
 */
#include "emulator/command_dispatcher.h"

#include <array>

#include "emulator/data_pipe.h"

namespace kr4v::virt {

namespace {

// needsFirmware marks scanner commands that are refused until firmware runs; loader, block and
// flag entries work without it.
struct CommandEntry {
    SubChannel channel;
    uint8_t code;
    bool needsFirmware;
    CommandHandler handler;
};

// Seventeen entries, one for each channel and code pair listed; findCommand scans them in order
// and returns the first match, so a repeated pair would hide the later entry.
constexpr std::array<CommandEntry, 17> kCommands{{
    {SubChannel::Commands, command::kStatus, true, handleStatusQuery},
    {SubChannel::Commands, command::kIdentify, true, handleIdentify},
    {SubChannel::Commands, command::kPower, true, handlePower},
    {SubChannel::Commands, command::kTestMode, true, handleTestMode},
    {SubChannel::Commands, command::kPark, true, handlePark},
    {SubChannel::Commands, command::kAdapterMove, true, handleAdapterMove},
    {SubChannel::Commands, command::kScanWindow, true, handleScanWindow},
    {SubChannel::Commands, command::kAfe, true, handleAfe},
    {SubChannel::Commands, command::kExposure, true, handleExposure},
    {SubChannel::Commands, command::kStartScan, true, handleStartScan},
    {SubChannel::Commands, command::kStartData, true, handleStartData},
    // The loader itself takes the size of the image it has just received.
    {SubChannel::Commands, command::kFirmwareSize, false, handleFirmwareSize},
    {SubChannel::Blocks, block::kStop, false, handleStopBlock},
    {SubChannel::Blocks, block::kFirmwareState, false, handleFirmwareState},
    {SubChannel::Blocks, block::kKeys, false, handleKeyBlock},
    // The driver flag lives in the kernel driver, not in the scanner.
    {SubChannel::DriverFlag, flag::kGet, false, handleFlagGet},
    {SubChannel::DriverFlag, flag::kSet, false, handleFlagSet},
}};

const CommandEntry* findCommand(SubChannel channel, uint8_t code) {
    for (const CommandEntry& entry : kCommands)
        if (entry.channel == channel && entry.code == code) return &entry;
    return nullptr;
}

}  // namespace

void dispatchRequest(Core& core, SubChannel channel, const Frame& request, Frame& response,
                     Completions& done) {
    // Cleared first so that every answer, even a busy or refused one, carries zeros beyond the
    // bytes its handler fills.
    response.fill(0);
    const uint8_t code = request[0];
    // The fault plan comes before the lookup, so even an unknown code can be answered busy.
    switch (core.faults.answerFor(channel, code)) {
        case FaultPlan::Answer::Busy:
            response[0] = kStatusBusy;
            return;
        case FaultPlan::Answer::Refuse:
            response[0] = kStatusRefused;
            return;
        case FaultPlan::Answer::Run:
            break;
    }
    const CommandEntry* entry = findCommand(channel, code);
    if (!entry || (entry->needsFirmware && !core.firmware.running())) {
        response[0] = kStatusRefused;
        return;
    }
    // The handler fills bytes 1 and up; its return value becomes the status in byte 0.
    response[0] = entry->handler(core, request, response, done);
}

bool acceptFirmwareBlock(Core& core, uint32_t controlCode, const uint8_t* data, uint32_t length) {
    // A block over the limit, or one with a length but no data, is rejected; a zero-length block
    // without data is accepted.
    if (length > kFirmwareBlockLimit || (length > 0 && !data)) return false;
    // A new image stops the running scan with the firmware that ran it.
    if (core.pipe.stream) discardStream(core);
    core.firmware.acceptBlock(controlCode, data, length);
    return true;
}

}  // namespace kr4v::virt
