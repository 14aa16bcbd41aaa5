#pragma once
// The common shape of a command routine: the request laid in the port's
// `commandRequest` is exchanged on the scanner-command sub-channel with a
// 64-byte response into its `commandResponse`, and judged. A refused command
// shows its failure message under "VIZ.LIB" in message modes 1 and 2.

#include <cstdint>

#include "commands/command_port.h"

namespace kr4v {

// A command counts as accepted when the exchange succeeded, reported a
// nonzero byte count and the scanner's status byte is 0.
bool commandAccepted(int exchangeResult, uint32_t byteCount, uint8_t status);

// What became of one command: the scanner accepted or refused it, or the
// exchange itself failed (no answer: the device did not take the request or
// gave no response).
enum class CommandOutcome { Accepted, Refused, NoAnswer };

// Clears `commandRequest` and puts `code` in byte 0. The caller then lays its
// payload from byte 2; bytes it leaves alone go out as 0.
uint8_t* beginCommand(CommandPort& port, uint8_t code);

// Exchanges the first `requestLength` bytes of `commandRequest`, response
// length 64, and tells what became of it. Shows no message.
CommandOutcome exchangeCommand(CommandPort& port, uint16_t requestLength);

// Exchanges the first `requestLength` bytes of `commandRequest`, response
// length 64, and returns 1 when the scanner accepted them. On refusal or
// transport failure shows `failureText` (modes 1 and 2) and returns 0.
int runCommand(CommandPort& port, uint16_t requestLength, const char* failureText);

// True for the message modes that show messages (1 and 2).
bool messagesShown(int32_t messageMode);

// Shows `text` under "VIZ.LIB" to the port's owner in modes 1 and 2.
void reportCommandFailure(const CommandPort& port, const char* text);

}  // namespace kr4v
