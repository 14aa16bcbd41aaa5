#pragma once
// A test's own end of the virtual scanner's pipe, through the device port as
// the driver reaches it: 64-byte request/response exchanges per sub-channel,
// firmware blocks and exact-size bulk reads.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "emulator/wire_format.h"
#include "platform/device_port.h"

namespace kr4v::virt::testing {

using Frame = std::array<uint8_t, kFrameBytes>;

// The interface path the port gave device `id`.
std::string interfacePathOf(int id);

class WireClient {
public:
    explicit WireClient(int deviceId);
    ~WireClient();
    WireClient(const WireClient&) = delete;
    WireClient& operator=(const WireClient&) = delete;

    bool isOpen() const { return handle_ != platform::kInvalidHandle; }
    platform::Handle handle() const { return handle_; }

    // Writes `request` (byte 1 becomes 1, the rest of 64 bytes 0) and reads
    // the response; nullopt when either device-control call fails.
    std::optional<Frame> exchange(SubChannel channel, const std::vector<uint8_t>& request);
    // A block of eight copies of {code, 1, 0, ...}.
    std::optional<Frame> block(uint8_t code);
    bool firmwareBlock(uint32_t controlCode, const std::vector<uint8_t>& bytes);
    // The generated image in one bank-1 block and its size; true when the
    // size command was accepted.
    bool loadFirmware();

    struct Read {
        bool completed = false;
        bool ok = false;
        uint32_t transferred = 0;
        std::vector<uint8_t> bytes;
    };
    // One bulk read of `length` bytes, waited for up to `timeoutMs`; a read
    // still pending then is cancelled (completed = false).
    Read read(uint32_t length, uint32_t timeoutMs = 2000);

private:
    platform::Handle handle_ = platform::kInvalidHandle;
};

// Little-endian 16-bit value at `at`.
inline uint16_t le16(const Frame& f, size_t at) { return uint16_t(f[at] | f[at + 1] << 8); }

}  // namespace kr4v::virt::testing
