#include "commands/command_exchange.h"

#include "commands/failure_message.h"
#include "interface/scanner_state.h"
#include "transport/control_channel.h"

namespace kr4v {

bool commandAccepted(int exchangeResult, uint32_t byteCount, uint8_t status) {
    return exchangeResult == 1 && byteCount != 0 && status == kStatusAccepted;
}

uint8_t* beginCommand(uint8_t code) {
    scannerState.commandRequest.fill(0);
    scannerState.commandRequest[0] = code;
    return scannerState.commandRequest.data();
}

int runCommand(OwnerWindow owner, int32_t messageMode, platform::Handle handle, int32_t kind,
               uint16_t requestLength, const char* failureText) {
    auto& response = scannerState.commandResponse;
    uint32_t byteCount = 0;
    const int result = exchangeRequest(handle, kind, 0, scannerState.commandRequest.data(),
                                       requestLength, response.data(), kFrameBytes, &byteCount);
    if (commandAccepted(result, byteCount, response[0])) return 1;
    reportCommandFailure(owner, messageMode, failureText);
    return 0;
}

}  // namespace kr4v
