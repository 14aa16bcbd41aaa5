#pragma once
// ScriptedDevice: a scanner stand-in for tests, attached behind the device
// port for its lifetime. It answers the control channel from a script, keeps
// the driver flag of sub-channel 2, serves bulk reads from a byte stream with
// per-read faults, and records everything the driver asked of it.
//
// Thread-safe: the port may call it from any thread (reads may be cancelled
// from a closing thread while a reader waits on them).

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "kr4vspi/kr4v_port.h"

namespace kr4v::testing {

class ScriptedDevice {
public:
    using Frame = std::array<uint8_t, 64>;

    // One device-control call as the driver made it.
    struct ControlCall {
        uint32_t code = 0;
        std::vector<uint8_t> input;
        uint32_t outputLength = 0;
    };

    // Answers a call that fetches a response (output length > 0): fill
    // `response` (cleared to zeros beforehand) and return true, or return
    // false to fail the call.
    using Responder = std::function<bool(const ControlCall& call, Frame& response)>;

    // What one bulk read does. Full: the stream's next bytes, as many as asked
    // (fewer when the stream runs out). Short: `transferred` bytes of the
    // stream. Fail: completes failed with no data. Hold: takes its bytes like
    // Full but stays in flight until cancelled or released with
    // releaseHeldReads(). Reads take their bytes in the order they are
    // submitted, whatever order they complete in.
    enum class ReadOutcome { Full, Short, Fail, Hold };
    struct ReadOverride {
        ReadOutcome outcome = ReadOutcome::Full;
        uint32_t transferred = 0;
    };

    explicit ScriptedDevice(std::string name = "scripted");
    ~ScriptedDevice();
    ScriptedDevice(const ScriptedDevice&) = delete;
    ScriptedDevice& operator=(const ScriptedDevice&) = delete;

    int id() const { return id_; }
    // The interface path under which the port lists this device.
    std::string path() const;

    // Opens.
    void refuseTestOpens(bool refuse);
    void refusePipeOpens(bool refuse);
    // Enumeration faults of this interface (see platform::setInterfaceFaults).
    void setEnumerationFaults(bool enumFails, bool detailFails);
    uint32_t testOpens() const;
    std::vector<std::string> pipeOpens() const;
    bool pipeIsOpen() const;

    // Control channel. Answers are taken, in order: the responder if set, the
    // driver flag for the driver sub-channel, the queue, else an all-zero
    // (accepted) frame. Calls without an output buffer always succeed unless
    // failed on purpose.
    void queueAnswer(std::vector<uint8_t> frameStart);
    void queueStatus(uint8_t status, uint32_t times = 1);
    void setResponder(Responder responder);
    // Fails the control call with this 0-based index (counting every call).
    void failControlCall(size_t callIndex);
    // Fails every call with this code from now on.
    void failControlCode(uint32_t code);
    std::vector<ControlCall> controlCalls() const;
    void clearControlCalls();
    uint8_t driverFlag() const;
    void setDriverFlag(uint8_t flag);

    // Bulk reads.
    void setStream(std::vector<uint8_t> bytes);
    void overrideRead(size_t readIndex, ReadOverride action);
    std::vector<uint32_t> readLengths() const;
    size_t heldReads() const;
    // Completes every held read as a Full read would.
    void releaseHeldReads();
    uint32_t cancelledReads() const;

    static constexpr uint32_t kDriverFlagWrite = 0x228050;
    static constexpr uint32_t kDriverFlagRead = 0x228054;

private:
    static int testOpen(void* ctx);
    static int openPipe(void* ctx, const char* pipeName);
    static void closePipe(void* ctx);
    static int control(void* ctx, uint32_t code, const uint8_t* in, uint32_t inLen, uint8_t* out,
                       uint32_t outLen, uint32_t* returned);
    static int submitRead(void* ctx, kr4v_bulk_read* read);
    static void cancelRead(void* ctx, kr4v_bulk_read* read);

    int onControl(uint32_t code, const uint8_t* in, uint32_t inLen, uint8_t* out, uint32_t outLen,
                  uint32_t* returned);
    // The driver flag or the next queued answer (locked).
    void scriptedAnswer(const ControlCall& call, Frame& response);
    // Takes the next `wanted` bytes of the stream for a read (locked): the
    // stream is handed out in the order reads are submitted, whenever they
    // complete. Returns the offset of the bytes taken.
    size_t reserveStream(uint32_t wanted, uint32_t* available);
    // Places the bytes taken at `offset` into the read's buffer (locked).
    void fillFromStream(kr4v_bulk_read* read, size_t offset, uint32_t count);

    struct HeldRead {
        kr4v_bulk_read* read;
        size_t offset;
        uint32_t count;
    };

    mutable std::mutex lock_;
    std::string name_;
    kr4v_device_ops ops_{};
    int id_ = -1;

    bool refuseTestOpens_ = false;
    bool refusePipeOpens_ = false;
    uint32_t testOpens_ = 0;
    std::vector<std::string> pipeOpens_;
    bool pipeOpen_ = false;

    std::vector<ControlCall> calls_;
    size_t callsMade_ = 0;
    std::deque<Frame> answers_;
    Responder responder_;
    std::set<size_t> failingCalls_;
    std::set<uint32_t> failingCodes_;
    uint8_t driverFlag_ = 0;

    std::vector<uint8_t> stream_;
    size_t streamPosition_ = 0;
    std::map<size_t, ReadOverride> readOverrides_;
    std::vector<uint32_t> readLengths_;
    std::vector<HeldRead> held_;
    uint32_t cancelled_ = 0;
};

}  // namespace kr4v::testing
