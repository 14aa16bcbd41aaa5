/*
 * Implements the shared command cycle. beginCommand clears and codes the port's request frame,
 * exchangeCommand sends it and sorts the reply, and runCommand adds the failure message. Callers
 * lay their payload between beginCommand and the exchange.
 */
#include "commands/command_exchange.h"

#include "platform/message_box.h"
#include "transport/control_channel.h"

namespace kr4v {

bool commandAccepted(int exchangeResult, uint32_t byteCount, uint8_t status) {
    return exchangeResult == 1 && byteCount != 0 && status == kStatusAccepted;
}

uint8_t* beginCommand(CommandPort& port, uint8_t code) {
    // Clearing first keeps bytes of the previous command from going out with this one.
    port.commandRequest.fill(0);
    port.commandRequest[0] = code;
    return port.commandRequest.data();
}

CommandOutcome exchangeCommand(CommandPort& port, uint16_t requestLength) {
    auto& response = port.commandResponse;
    uint32_t byteCount = 0;
    const int result = exchangeRequest(port.handle, port.kind, 0, port.commandRequest.data(),
                                       requestLength, response.data(), kFrameBytes, &byteCount);
    if (commandAccepted(result, byteCount, response[0])) return CommandOutcome::Accepted;
    // A reply that arrived with a nonzero status is Refused; a failed exchange or a zero byte
    // count is NoAnswer.
    return result == 1 && byteCount != 0 ? CommandOutcome::Refused : CommandOutcome::NoAnswer;
}

int runCommand(CommandPort& port, uint16_t requestLength, const char* failureText) {
    if (exchangeCommand(port, requestLength) == CommandOutcome::Accepted) return 1;
    reportCommandFailure(port, failureText);
    return 0;
}

bool messagesShown(int32_t messageMode) { return messageMode == 1 || messageMode == 2; }

void reportCommandFailure(const CommandPort& port, const char* text) {
    if (messagesShown(port.messageMode)) platform::showMessage(port.owner, text, kCommandCaption);
}

}  // namespace kr4v
