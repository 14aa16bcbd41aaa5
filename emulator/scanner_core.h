// The inside of one virtual scanner: its firmware registers, carriage, data
// pipe and record, guarded by one lock. The command handlers, the data pipe
// and the pacer work on it with that lock held; reads they finish are handed
// back as completions and completed only after the lock is released.
#ifndef KR4V_EMULATOR_SCANNER_CORE_H
#define KR4V_EMULATOR_SCANNER_CORE_H

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "emulator/carriage.h"
#include "emulator/core_options.h"
#include "emulator/fault_plan.h"
#include "emulator/firmware_loader.h"
#include "emulator/scan_stream.h"
#include "emulator/scene.h"
#include "emulator/virtual_scanner.h"
#include "kr4vspi/kr4v_port.h"

namespace kr4v::virt {

using Frame = std::array<uint8_t, kFrameBytes>;

// A read finished under the lock, to be completed after it is released.
struct Completion {
    kr4v_bulk_read* read;
    int ok;
    uint32_t transferred;
};
using Completions = std::vector<Completion>;

// Registers the firmware keeps between commands.
struct FirmwareRegisters {
    std::array<uint8_t, 6> afe{32, 2, 32, 2, 32, 2};
    std::array<uint16_t, 6> exposure{4, 325, 4, 325, 4, 325};
    uint8_t testMode = 0;
    uint32_t powerCommands = 0;
    uint16_t lastAdapterMove = 0;
    std::optional<ScanWindow> window;
};

// The raw stream of the running scan and the reads waiting on it.
struct DataPipe {
    std::unique_ptr<ScanStream> stream;  // set by 0x43
    bool streaming = false;              // 0x35 accepted
    std::vector<uint8_t> fifo;           // produced, not yet read
    size_t fifoHead = 0;
    uint64_t delivered = 0;
    std::deque<kr4v_bulk_read*> pending;
    uint64_t arrivalMs = 0;      // the carriage reaches the window's start line
    uint64_t nextLineDueUs = 0;  // paced: when the next line is sampled
    ReplayBands replay;          // option replay: bands recorded once, served again
};

struct VirtualScanner::Impl {
    Impl(const CoreOptions& core, const SceneOptions& sceneOptions);

    CoreOptions options;
    std::unique_ptr<Scene> scene;
    kr4v_device_ops ops{};
    int id = -1;

    mutable std::mutex lock;
    FirmwareLoader firmware;
    uint8_t driverFlag = 0;
    FirmwareRegisters registers;
    FaultPlan faults;
    bool refuseTestOpen = false;
    bool refusePipeOpen = false;
    uint8_t latchedKeys = 0;
    uint8_t heldKeys = 0;
    Carriage carriage;
    uint64_t warmUntilMs = 0;
    std::array<std::optional<Frame>, 3> responses;
    DataPipe pipe;
    uint64_t lineSerial = 0;

    std::vector<ControlRecord> controlRecord;
    std::vector<ReadRecord> readRecord;

    // Paced mode: the worker that produces lines at the sensor's pace.
    std::thread pacer;
    std::condition_variable pacerWake;
    bool pacerStop = false;

    uint8_t stateByte(uint64_t nowMs) const;
    uint64_t now() const { return kr4v_port_now_ms(); }
};

using Core = VirtualScanner::Impl;

}  // namespace kr4v::virt

#endif
