#include "transport/control_channel.h"

#include <array>
#include <cstring>

#include "platform/clock.h"
#include "transport/control_codes.h"
#include "transport/device_discovery.h"

namespace kr4v {

namespace {

using Frame = std::array<uint8_t, kFrameBytes>;

// Byte 0 is the command code and byte 1 always 1; the caller's byte 1 is
// not sent, and everything past the request is 0.
Frame buildRequestFrame(const uint8_t* request, uint16_t length) {
    Frame frame{};
    std::memcpy(frame.data(), request, length);
    frame[1] = 1;
    return frame;
}

// Ends the resend on busy answers for a scanner that has stopped answering.
class BusyBound {
public:
    // Counts one busy answer; false once the scanner has been busy too long.
    bool allowResend() {
        if (answers_++ == 0) startMs_ = platform::nowMs();
        if (answers_ >= kBusyAnswerLimit) return false;
        return platform::nowMs() - startMs_ < kBusyTimeLimitMs;
    }

private:
    uint32_t answers_ = 0;
    uint64_t startMs_ = 0;
};

// One write/read pair on a sub-channel; false when either call fails.
bool writeAndFetch(platform::Handle handle, const SubChannelCodes& codes, const Frame& request,
                   Frame& response) {
    uint32_t returned = 0;
    if (!platform::deviceControl(handle, codes.writeRequest, request.data(), kFrameBytes, nullptr,
                                 0, &returned)) {
        return false;
    }
    response.fill(0);
    return platform::deviceControl(handle, codes.readResponse, nullptr, 0, response.data(),
                                   kFrameBytes, &returned);
}

}  // namespace

int32_t exchangeRequest(platform::Handle handle, int32_t /*kind*/, uint8_t channelSelector,
                        const uint8_t* request, uint16_t requestLength, uint8_t* response, uint16_t responseLength,
                        uint32_t* byteCount) {
    uint32_t ignoredCount = 0;
    uint32_t& count = byteCount ? *byteCount : ignoredCount;
    count = 0;
    if (!request || requestLength == 0 || requestLength > kFrameBytes) return 0;
    if (responseLength > kFrameBytes || (responseLength != 0 && !response)) return 0;

    const SubChannelCodes codes = subChannelCodes(channelSelector);
    // The frame is built once: every resend after a busy answer is identical.
    const Frame frame = buildRequestFrame(request, requestLength);
    Frame reply{};
    BusyBound busy;
    for (;;) {
        if (!writeAndFetch(handle, codes, frame, reply)) return 0;
        if (reply[0] != kStatusBusy) break;
        if (!busy.allowResend()) return 0;
    }
    if (responseLength != 0) std::memcpy(response, reply.data(), responseLength);
    count = responseLength;
    return 1;
}

int32_t exchangeOnBlockChannel(platform::Handle handle, int32_t kind, const uint8_t* request,
                               uint16_t requestLength, uint8_t* response,
                               uint16_t responseLength, uint32_t* byteCount) {
    return exchangeRequest(handle, kind, kBlockChannel, request, requestLength, response, responseLength,
                           byteCount);
}

int32_t exchangeOnDriverChannel(platform::Handle handle, int32_t kind, const uint8_t* request,
                                uint16_t requestLength, uint8_t* response,
                                uint16_t responseLength, uint32_t* byteCount) {
    return exchangeRequest(handle, kind, kDriverChannel, request, requestLength, response, responseLength,
                           byteCount);
}

int32_t ZQDownloadFirmware(platform::Handle handle, int32_t kind, const uint8_t* image,
                           uint16_t lengthWord, uint32_t* byteCount) {
    if (!isDriverKind(kind)) return 0;
    uint32_t ignoredCount = 0;
    uint32_t& count = byteCount ? *byteCount : ignoredCount;
    count = 0;
    const uint32_t code = kFirmwareBlockCodes[lengthWord >> 14];
    const uint32_t length = lengthWord & kFirmwareLengthMask;
    if (length != 0 && !image) return 0;
    return platform::deviceControl(handle, code, image, length, nullptr, 0, &count) ? 1 : 0;
}

}  // namespace kr4v
