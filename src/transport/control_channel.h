#pragma once
// The control request channel: a request is framed into a 64-byte request
// frame, written with the write code of the current sub-channel, and the
// scanner's 64-byte response frame is fetched with its read code; the pair
// is repeated while the scanner answers busy. The sub-channel is named by
// each exchange. All calls are synchronous on
// the pipe handle.

#include <cstdint>

#include "platform/device_port.h"

namespace kr4v {

inline constexpr uint16_t kFrameBytes = 64;

// Response status byte (byte 0 of the response frame).
inline constexpr uint8_t kStatusAccepted = 0;
inline constexpr uint8_t kStatusBusy = 1;

// A scanner that answers busy this many times in a row, or for this long on
// the library clock, has stopped answering: the exchange fails.
inline constexpr uint32_t kBusyAnswerLimit = 1000;
inline constexpr uint32_t kBusyTimeLimitMs = 30000;

// Frames `request` (1..64 bytes), exchanges it on the sub-channel named by
// `channelSelector` (0 scanner commands, 1 eight-entry command blocks, 2
// driver flag; any other value counts as 0) and copies the first `responseLength` (0..64) bytes of the
// response frame to `response`; *byteCount = responseLength. Returns 1, or 0
// when a device-control call fails, the scanner stays busy or a length is out
// of range (the response buffer is then left as it was and *byteCount is 0).
// `request` and `response` may be the same buffer.
int32_t exchangeRequest(platform::Handle handle, int32_t kind, uint8_t channelSelector,
                        const uint8_t* request, uint16_t requestLength, uint8_t* response, uint16_t responseLength,
                        uint32_t* byteCount);

// exchangeRequest on sub-channel 1 (eight-entry command blocks) or 2 (the
// driver flag).
int32_t exchangeOnBlockChannel(platform::Handle handle, int32_t kind, const uint8_t* request,
                               uint16_t requestLength, uint8_t* response,
                               uint16_t responseLength, uint32_t* byteCount);
int32_t exchangeOnDriverChannel(platform::Handle handle, int32_t kind, const uint8_t* request,
                                uint16_t requestLength, uint8_t* response,
                                uint16_t responseLength, uint32_t* byteCount);

// Sends one block of firmware image with one device-control call. The length
// word carries the bank in bits 15-14 (choosing the control code) and the
// byte count in bits 13-0. Returns 1 or 0 (always 0 for kinds other than 4
// and 9); *byteCount holds what the platform reports.
int32_t ZQDownloadFirmware(platform::Handle handle, int32_t kind, const uint8_t* image,
                           uint16_t lengthWord, uint32_t* byteCount);

}  // namespace kr4v
