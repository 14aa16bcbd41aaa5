// VirtualScanner: the virtual scanner's firmware and kernel-driver side,
// attached behind the driver's device port. It answers the control pipe's
// three sub-channels and the firmware block transfer, keeps the driver flag,
// runs the carriage and streams raw lines on the bulk pipe.
//
// Tests reach an attached scanner through find(id) (or AttachedScanner) to
// read its record of frames and reads, inject faults, press keys and look at
// its state and carriage.
//
// Thread-safe: every member may be called from any thread. The scanner never
// calls into the port while holding its own lock.
#ifndef KR4V_EMULATOR_VIRTUAL_SCANNER_H
#define KR4V_EMULATOR_VIRTUAL_SCANNER_H

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "emulator/scan_window.h"
#include "emulator/wire_format.h"

namespace kr4v::virt {

inline constexpr int kAnyCommand = -1;
inline constexpr int kForever = -1;
inline constexpr uint32_t kAnyControlCode = 0;

// One device-control call as it reached the scanner.
struct ControlRecord {
    uint32_t controlCode = 0;
    std::vector<uint8_t> input;   // request frame or firmware block
    std::vector<uint8_t> output;  // response frame handed back (empty for writes)
    bool ok = false;              // what the call returned
};

// One bulk read as the scanner completed it (reads still waiting are counted
// in ScannerSnapshot::pendingReads).
struct ReadRecord {
    uint32_t length = 0;
    uint32_t transferred = 0;
    bool ok = false;
    bool cancelled = false;
};

// The firmware's registers and the scanner's condition at one moment.
struct ScannerSnapshot {
    bool firmware = false;
    uint32_t firmwareSize = 0;           // size announced by the accepted 0x69
    uint8_t driverFlag = 0;
    std::array<uint8_t, 6> afe{};        // offset/gain red, green, blue as sent
    std::array<uint16_t, 6> exposure{};  // start/stop red, green, blue
    uint8_t testMode = 0;                // payload byte 0 of the last 0x25
    uint32_t powerCommands = 0;
    uint16_t lastAdapterMove = 0;        // D of the last 0x74 user command
    std::optional<ScanWindow> window;    // last accepted window request
    bool scanStarted = false;            // 0x43 accepted, not yet stopped
    bool streaming = false;              // 0x35 accepted, stream not stopped
    uint64_t streamBytes = 0;            // length of the current stream
    uint64_t streamDelivered = 0;        // bytes of it handed to reads
    uint32_t pendingReads = 0;           // bulk reads waiting for data
    uint8_t state = 0;                   // byte 3 of the 0x17 answer now
    double carriageLine = 0;             // 600-dpi lines below home now
};

class VirtualScanner {
public:
    // Attaches a scanner described by `options` (comma-separated key=value,
    // see emulator/README.md). Returns the device id, or -1 for bad options.
    static int attach(const std::string& options);
    // Unplugs it: outstanding reads complete as failed, the instance goes.
    static bool detach(int id);
    // The attached scanner of `id`, or nullptr.
    static VirtualScanner* find(int id);

    ~VirtualScanner();
    VirtualScanner(const VirtualScanner&) = delete;
    VirtualScanner& operator=(const VirtualScanner&) = delete;

    int id() const;

    // Record of everything the driver asked.
    std::vector<ControlRecord> controls() const;
    // Request frames written on one sub-channel, in order.
    std::vector<std::array<uint8_t, kFrameBytes>> requests(SubChannel channel) const;
    // Command codes (byte 0) of those frames.
    std::vector<uint8_t> commandCodes(SubChannel channel) const;
    std::vector<ReadRecord> reads() const;
    void clearRecord();

    // Fault injection. Busy and refusal answer a request without running it.
    void answerBusy(int times, int command = kAnyCommand, SubChannel channel = SubChannel::Commands);
    void refuse(int command, int times = kForever, SubChannel channel = SubChannel::Commands);
    // Fails device-control calls with `controlCode` (kAnyControlCode: any)
    // outright, `times` times after letting `skip` matching calls through.
    void failControl(uint32_t controlCode, int times = 1, int skip = 0);
    // Refuses the test open of the interface or the pipe open.
    void refuseOpen(bool interface, bool pipe);
    void clearFaults();

    // Front-panel keys: a press is latched until one 0x74 block reports it;
    // held keys are reported until released (holdKeys(0)).
    void pressKey(uint8_t keyBits);
    void holdKeys(uint8_t keyBits);

    // The scanner loses its firmware (power cut) while the driver flag stays.
    void loseFirmware();
    void setDriverFlag(uint8_t value);

    ScannerSnapshot snapshot() const;
    bool hasFirmware() const { return snapshot().firmware; }
    uint8_t driverFlag() const { return snapshot().driverFlag; }
    double carriageLine() const { return snapshot().carriageLine; }
    bool busy() const;

    struct Impl;

private:
    explicit VirtualScanner(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// RAII for tests: attaches on construction, detaches on destruction.
class AttachedScanner {
public:
    explicit AttachedScanner(const std::string& options = "") : id_(VirtualScanner::attach(options)) {}
    ~AttachedScanner() {
        if (id_ >= 0) VirtualScanner::detach(id_);
    }
    AttachedScanner(const AttachedScanner&) = delete;
    AttachedScanner& operator=(const AttachedScanner&) = delete;

    int id() const { return id_; }
    bool attached() const { return id_ >= 0; }
    VirtualScanner& operator*() const { return *VirtualScanner::find(id_); }
    VirtualScanner* operator->() const { return VirtualScanner::find(id_); }

private:
    int id_;
};

}  // namespace kr4v::virt

#endif
