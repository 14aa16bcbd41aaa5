/*
 * Resolves a device id to its interface path, opens pipe 00 under it and drives that handle with
 * platform device-control calls. The core is exchange, which fits a request into one frame, writes
 * it with the sub-channel's write code and fetches the answer with its read code. block and
 * loadFirmware build their requests on top of exchange, while firmwareBlock and read use the
 * handle directly. The constructor opens the handle and the destructor closes it only when it is
 * valid; copying is deleted, so only one object owns and closes it.
 */
#include "emulator/wire_client.h"

#include <algorithm>

#include "emulator/firmware_image.h"

namespace kr4v::virt::testing {

// Searches every listed interface path for "#<id>#". For id 3 the tag is "#3#", and the
// surrounding '#' keep it from matching "#13#". No match gives an empty string, which leaves the
// client unopened.
std::string interfacePathOf(int id) {
    // Appended piece by piece: GCC 12 at -O3 warns falsely about the
    // concatenation of a literal and a temporary.
    std::string tag = "#";
    tag.append(std::to_string(id)).append("#");
    for (const platform::InterfaceEntry& entry : platform::listInterfaces(platform::kScannerInterfaceClass))
        if (entry.path.find(tag) != std::string::npos) return entry.path;
    return {};
}

WireClient::WireClient(int deviceId) {
    const std::string path = interfacePathOf(deviceId);
    // When no path was found the open is never tried, so handle_ keeps its invalid value and
    // isOpen reports false.
    if (!path.empty()) handle_ = platform::openPath((path + "\\PIPE00").c_str(), true);
}

WireClient::~WireClient() {
    if (isOpen()) platform::closeHandle(handle_);
}

std::optional<Frame> WireClient::exchange(SubChannel channel, const std::vector<uint8_t>& request) {
    Frame frame{};
    // Requests longer than a frame are cut at kFrameBytes. Shorter ones leave the rest of the
    // zero-initialised frame at 0, so sending {code} alone gives a frame that is zero after byte
    // 0.
    std::copy_n(request.begin(), std::min<size_t>(request.size(), kFrameBytes), frame.begin());
    // Byte 1 is overwritten whatever the caller passed: a request {code, 0xAA, 3} goes out as
    // {code, 1, 3}.
    frame[1] = 1;
    // The channel's enum value indexes the table, so the SubChannel order must match the order of
    // kSubChannelCodes.
    const SubChannelCodes codes = kSubChannelCodes[static_cast<int>(channel)];
    uint32_t returned = 0;
    if (!platform::deviceControl(handle_, codes.write, frame.data(), kFrameBytes, nullptr, 0, &returned))
        return std::nullopt;
    Frame response{};
    // The answer comes from a separate read call, so a failure in either step yields nullopt.
    if (!platform::deviceControl(handle_, codes.read, nullptr, 0, response.data(), kFrameBytes, &returned))
        return std::nullopt;
    return response;
}

std::optional<Frame> WireClient::block(uint8_t code) {
    std::vector<uint8_t> request(kFrameBytes, 0);
    // Eight entries spaced 8 bytes apart, at offsets 0, 8, … 56, each starting with {code, 1}.
    for (size_t entry = 0; entry < 8; ++entry) {
        request[8 * entry] = code;
        request[8 * entry + 1] = 1;
    }
    return exchange(SubChannel::Blocks, request);
}

bool WireClient::firmwareBlock(uint32_t controlCode, const std::vector<uint8_t>& bytes) {
    uint32_t returned = 0;
    return platform::deviceControl(handle_, controlCode, bytes.data(), uint32_t(bytes.size()), nullptr, 0,
                                   &returned);
}

bool WireClient::loadFirmware() {
    std::vector<uint8_t> image = firmware::buildImage();
    const uint32_t size = uint32_t(image.size());
    // The size is taken before padding, so the size command reports the image's real length and
    // not the 4096 bytes of the block.
    image.resize(4096, 0);
    if (!firmwareBlock(kFirmwareBlockBank1, image)) return false;
    // The size travels little-endian in bytes 2–5; for example 0x1234 is sent as 0x34, 0x12, 0, 0.
    const auto answer = exchange(SubChannel::Commands, {command::kFirmwareSize, 0, uint8_t(size), uint8_t(size >> 8),
                                                        uint8_t(size >> 16), uint8_t(size >> 24)});
    return answer && (*answer)[0] == kStatusAccepted;
}

WireClient::Read WireClient::read(uint32_t length, uint32_t timeoutMs) {
    Read result;
    result.bytes.assign(length, 0);
    platform::AsyncRead op;
    // When the read cannot be started the result is completed, with ok false, transferred 0 and
    // `length` zero bytes.
    if (!op.start(handle_, result.bytes.data(), length)) {
        result.completed = true;
        return result;
    }
    // On a timeout the read is cancelled before its result is collected. completed stays false and
    // the bytes are not trimmed, so bytes past `transferred` stay zero.
    if (op.wait(timeoutMs) == platform::AsyncRead::Wait::TimedOut) {
        op.cancel();
        result.ok = op.result(&result.transferred);
        return result;
    }
    result.completed = true;
    result.ok = op.result(&result.transferred);
    // On completion bytes holds exactly what arrived.
    result.bytes.resize(result.transferred);
    return result;
}

}  // namespace kr4v::virt::testing
