/*
 * Gives the virtual scanner its device side and its test controls. The port calls the C callbacks
 * here with the scanner's core as context; each takes the core's lock, hands work to the
 * dispatcher or the data pipe, and collects finished reads in a Completions list that is completed
 * only after the lock is released. A process-wide registry maps port device ids to the scanners it
 * owns: attach builds the core, registers it with the port and may start the pacer, and detach
 * removes it. The test-facing members take the same core lock to read or change the record,
 * faults, keys, firmware and flag.
 */
#include "emulator/virtual_scanner.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string_view>

#include "emulator/command_dispatcher.h"
#include "emulator/data_pipe.h"
#include "emulator/line_pacer.h"
#include "emulator/scanner_core.h"

namespace kr4v::virt {

namespace {

// ---- The device operations the port calls ----------------------------------

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    // Lowercases ASCII letters only and rejects different lengths at once, so "pipe00" matches
    // "PIPE00" but "PIPE0" does not.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The record keeps the latest calls only, so a long session (the scan tool
// on a paced scanner) does not grow without bound.
constexpr size_t kRecordLimit = 1u << 14;

// Once a record passes 16384 entries, its oldest 8192 are dropped, so a record that has just
// reached 16385 falls back to 8193.
void trimRecord(Core& core) {
    if (core.controlRecord.size() > kRecordLimit)
        core.controlRecord.erase(core.controlRecord.begin(), core.controlRecord.begin() + kRecordLimit / 2);
    if (core.readRecord.size() > kRecordLimit)
        core.readRecord.erase(core.readRecord.begin(), core.readRecord.begin() + kRecordLimit / 2);
}

// The test open succeeds unless refuseOpen set refuseTestOpen.
int onTestOpen(void* ctx) {
    Core& core = *static_cast<Core*>(ctx);
    std::lock_guard guard(core.lock);
    return core.refuseTestOpen ? 0 : 1;
}

// The scanner's interface has the pipes "PIPE00" (control and data) and
// "PIPE01".
int onOpenPipe(void* ctx, const char* name) {
    Core& core = *static_cast<Core*>(ctx);
    std::lock_guard guard(core.lock);
    // A null name is refused before any comparison.
    if (core.refusePipeOpen || !name) return 0;
    return equalsIgnoreCase(name, "PIPE00") || equalsIgnoreCase(name, "PIPE01") ? 1 : 0;
}

// Opening a pipe keeps no state, so closing has nothing to undo.
void onClosePipe(void*) {}

// The journal shows another process (the scan tool under test) what its
// scanner was asked: one line per request, "sub-channel code answer" in hex.
void appendToJournal(const Core& core, SubChannel channel, const Frame& request, const Frame& response) {
    // An empty journal path turns journaling off. The file is reopened in append mode for each
    // request, and a failed open simply skips that line.
    if (core.options.journal.empty()) return;
    if (FILE* file = std::fopen(core.options.journal.c_str(), "a")) {
        // For example, command 0x17 on sub-channel 0 that is accepted is written as "0 17 00".
        std::fprintf(file, "%d %02x %02x\n", static_cast<int>(channel), request[0], response[0]);
        std::fclose(file);
    }
}

bool writeRequest(Core& core, SubChannel channel, const uint8_t* in, uint32_t inLen, Completions& done) {
    // Only whole 64-byte frames are dispatched; any other length fails the control call.
    if (!in || inLen != kFrameBytes) return false;
    Frame request;
    std::memcpy(request.data(), in, kFrameBytes);
    Frame response;
    // dispatchRequest fills the response and may add finished reads to done. The stored response
    // replaces the sub-channel's previous one, so a later read sees only the latest answer.
    dispatchRequest(core, channel, request, response, done);
    core.responses[static_cast<int>(channel)] = response;
    appendToJournal(core, channel, request, response);
    return true;
}

bool readResponse(Core& core, SubChannel channel, uint8_t* out, uint32_t outLen, uint32_t* returned,
                  ControlRecord& record) {
    // Reading before any write on this sub-channel fails. Reading does not clear the response, so
    // repeated reads return the same frame.
    const std::optional<Frame>& response = core.responses[static_cast<int>(channel)];
    if (!out || outLen < kFrameBytes || !response) return false;
    std::memcpy(out, response->data(), kFrameBytes);
    if (returned) *returned = kFrameBytes;
    record.output.assign(response->begin(), response->end());
    return true;
}

bool control(Core& core, uint32_t code, const uint8_t* in, uint32_t inLen, uint8_t* out, uint32_t outLen,
             uint32_t* returned, Completions& done) {
    // Zeroed first so every failing path reports nothing transferred.
    if (returned) *returned = 0;
    ControlRecord record;
    record.controlCode = code;
    // Input is recorded even for codes that do not decode, so the record shows every call.
    if (in) record.input.assign(in, in + inLen);
    bool ok = false;
    const std::optional<ControlCodeMeaning> meaning = decodeControlCode(code);
    // An unknown code, or one failed by failControl, skips the switch and leaves ok false. Fault
    // matching is consulted only for codes that decode.
    if (meaning && !core.faults.failControl(code)) {
        switch (meaning->kind) {
            case ControlCodeMeaning::Kind::WriteRequest:
                ok = writeRequest(core, meaning->channel, in, inLen, done);
                break;
            case ControlCodeMeaning::Kind::ReadResponse:
                ok = readResponse(core, meaning->channel, out, outLen, returned, record);
                break;
            case ControlCodeMeaning::Kind::FirmwareBlock:
                ok = acceptFirmwareBlock(core, code, in, inLen);
                // An accepted firmware block reports its whole input as transferred.
                if (ok && returned) *returned = inLen;
                break;
        }
    }
    record.ok = ok;
    // Each call is recorded, whether it succeeds or fails.
    core.controlRecord.push_back(std::move(record));
    return ok;
}

// The port is entered through plain C calls: nothing thrown in the scanner
// (an allocation that fails) may leave them. A failure then fails the call.
int onControl(void* ctx, uint32_t code, const uint8_t* in, uint32_t inLen, uint8_t* out, uint32_t outLen,
              uint32_t* returned) {
    Core& core = *static_cast<Core*>(ctx);
    Completions done;
    bool ok = false;
    try {
        // The guard lives inside the try, so the lock is released before completeReads runs;
        // completions therefore call into the port unlocked.
        std::lock_guard guard(core.lock);
        ok = control(core, code, in, inLen, out, outLen, returned, done);
        trimRecord(core);
    } catch (...) {
        ok = false;
    }
    // Reads finished before an exception are still completed.
    completeReads(done);
    return ok ? 1 : 0;
}

int onSubmitRead(void* ctx, kr4v_bulk_read* read) {
    Core& core = *static_cast<Core*>(ctx);
    Completions done;
    bool queued = true;
    {
        std::lock_guard guard(core.lock);
        try {
            queueRead(core, read, done);
            trimRecord(core);
        } catch (...) {
            // A read that is neither waiting nor finished is refused; the
            // port then completes it as failed.
            auto& pending = core.pipe.pending;
            // Cleanup after a throw: the read leaves the pending list, and it counts as queued
            // only if it already finished into done, because the port then receives its
            // completion.
            const auto it = std::find(pending.begin(), pending.end(), read);
            const bool finished = std::any_of(done.begin(), done.end(),
                                              [read](const Completion& c) { return c.read == read; });
            if (it != pending.end()) pending.erase(it);
            queued = finished;
        }
    }
    completeReads(done);
    return queued ? 1 : 0;
}

void onCancelRead(void* ctx, kr4v_bulk_read* read) {
    Core& core = *static_cast<Core*>(ctx);
    Completions done;
    {
        std::lock_guard guard(core.lock);
        // When withdrawRead returns false there is nothing to complete, and the callback returns
        // at once.
        if (!withdrawRead(core, read, done)) return;
    }
    completeReads(done);
}

// ---- Attached scanners --------------------------------------------------------

struct Registry {
    std::mutex lock;
    // Owns the scanners by port device id. The mutex guards only this map, not the scanners'
    // cores.
    std::map<int, std::unique_ptr<VirtualScanner>> scanners;
};

Registry& registry() {
    // Built on first use and destroyed at process exit, which runs the destructors of any scanners
    // still attached.
    static Registry r;
    return r;
}

}  // namespace

// Points every port operation at the callbacks above. Busy answers are set for any command on the
// commands sub-channel, and each code in core.refused is refused with no limit.
VirtualScanner::Impl::Impl(const CoreOptions& core, const SceneOptions& sceneOptions)
    : options(core), scene(std::make_unique<Scene>(sceneOptions)), carriage(core.carriageSpeed) {
    ops.test_open = onTestOpen;
    ops.open_pipe = onOpenPipe;
    ops.close_pipe = onClosePipe;
    ops.control = onControl;
    ops.submit_read = onSubmitRead;
    ops.cancel_read = onCancelRead;
    // Firmware starts running only when the options ask for it.
    if (core.firmware) firmware.start();
    pipe.replay = ReplayBands(core.replayRows);
    driverFlag = core.driverFlag;
    faults.addBusy(core.busy, kAnyCommand, SubChannel::Commands);
    for (int code : core.refused) faults.addRefusal(code, kForever, SubChannel::Commands);
}

// A moving carriage outranks warm-up: with warmUntilMs 5000, a time of 3000 and the carriage
// still, the state is kStateWarming.
uint8_t VirtualScanner::Impl::stateByte(uint64_t nowMs) const {
    if (carriage.moving(nowMs)) return kStateMoving;
    if (nowMs < warmUntilMs) return kStateWarming;
    return kStateReady;
}

VirtualScanner::VirtualScanner(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// A scanner still attached when the process ends (the registry goes with
// it) leaves the port as in detach, so nothing calls into it any more, and
// its pacer is stopped before the core goes.
VirtualScanner::~VirtualScanner() {
    if (!impl_) return;
    // id is -1 once detach has run, so only a scanner still attached at exit detaches itself from
    // the port here.
    if (impl_->id >= 0) kr4v_port_detach_device(impl_->id);
    stopPacer(*impl_);
}

int VirtualScanner::attach(const std::string& options) {
    CoreOptions core;
    SceneOptions scene;
    if (!parseVirtualOptions(options, core, scene)) return -1;
    auto impl = std::make_unique<Impl>(core, scene);
    // An invalid scene fails before the port is touched; impl is then freed.
    if (!impl->scene->valid()) return -1;
    // The port keeps this pointer as ops context. It stays valid because the Impl never moves once
    // it is owned by the scanner.
    Impl* raw = impl.get();
    std::unique_ptr<VirtualScanner> scanner(new VirtualScanner(std::move(impl)));
    Registry& r = registry();
    // The registry lock is held from the port attach until insertion, so a concurrent find or
    // detach of the new id waits until it is registered.
    std::lock_guard guard(r.lock);
    const int id = kr4v_port_attach_device(&raw->ops, raw, raw->options.name.c_str());
    if (id < 0) return -1;
    raw->id = id;
    // The pacer starts only after the id is set.
    if (raw->options.paced) startPacer(*raw);
    r.scanners[id] = std::move(scanner);
    return id;
}

bool VirtualScanner::detach(int id) {
    std::unique_ptr<VirtualScanner> scanner;
    {
        Registry& r = registry();
        std::lock_guard guard(r.lock);
        const auto it = r.scanners.find(id);
        if (it == r.scanners.end()) return false;
        // The scanner is taken out under the registry lock, but the port detach runs after that
        // lock is released.
        scanner = std::move(it->second);
        r.scanners.erase(it);
    }
    // The port cancels (through us) every read still in flight and makes no
    // further call once it returns; only then may the pacer and the core go.
    kr4v_port_detach_device(id);
    // Marks it detached, so the destructor, which runs when scanner leaves scope, does not detach
    // again; it still stops the pacer.
    scanner->impl_->id = -1;
    return true;
}

VirtualScanner* VirtualScanner::find(int id) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    const auto it = r.scanners.find(id);
    // The pointer is not kept alive by this call: detach destroys the scanner, so it is valid only
    // while attached.
    return it == r.scanners.end() ? nullptr : it->second.get();
}

int VirtualScanner::id() const { return impl_->id; }

std::vector<ControlRecord> VirtualScanner::controls() const {
    std::lock_guard guard(impl_->lock);
    return impl_->controlRecord;
}

std::vector<std::array<uint8_t, kFrameBytes>> VirtualScanner::requests(SubChannel channel) const {
    std::vector<std::array<uint8_t, kFrameBytes>> frames;
    const uint32_t writeCode = kSubChannelCodes[static_cast<int>(channel)].write;
    for (const ControlRecord& record : controls()) {
        // Frames of failed calls are included as long as their input was 64 bytes, for example
        // writes failed by failControl.
        if (record.controlCode != writeCode || record.input.size() != kFrameBytes) continue;
        std::array<uint8_t, kFrameBytes> frame;
        std::memcpy(frame.data(), record.input.data(), kFrameBytes);
        frames.push_back(frame);
    }
    return frames;
}

std::vector<uint8_t> VirtualScanner::commandCodes(SubChannel channel) const {
    std::vector<uint8_t> codes;
    for (const auto& frame : requests(channel)) codes.push_back(frame[0]);
    return codes;
}

std::vector<ReadRecord> VirtualScanner::reads() const {
    std::lock_guard guard(impl_->lock);
    return impl_->readRecord;
}

void VirtualScanner::clearRecord() {
    std::lock_guard guard(impl_->lock);
    impl_->controlRecord.clear();
    impl_->readRecord.clear();
}

void VirtualScanner::answerBusy(int times, int command, SubChannel channel) {
    std::lock_guard guard(impl_->lock);
    impl_->faults.addBusy(times, command, channel);
}

void VirtualScanner::refuse(int command, int times, SubChannel channel) {
    std::lock_guard guard(impl_->lock);
    impl_->faults.addRefusal(command, times, channel);
}

void VirtualScanner::failControl(uint32_t controlCode, int times, int skip) {
    std::lock_guard guard(impl_->lock);
    impl_->faults.addControlFailure(controlCode, times, skip);
}

void VirtualScanner::refuseOpen(bool interface, bool pipe) {
    std::lock_guard guard(impl_->lock);
    impl_->refuseTestOpen = interface;
    impl_->refusePipeOpen = pipe;
}

void VirtualScanner::clearFaults() {
    std::lock_guard guard(impl_->lock);
    impl_->faults.clear();
    impl_->refuseTestOpen = false;
    impl_->refusePipeOpen = false;
}

void VirtualScanner::pressKey(uint8_t keyBits) {
    std::lock_guard guard(impl_->lock);
    // Presses are ORed together, so several presses before a report are all kept; holdKeys
    // replaces the held set instead.
    impl_->latchedKeys |= keyBits;
}

void VirtualScanner::holdKeys(uint8_t keyBits) {
    std::lock_guard guard(impl_->lock);
    impl_->heldKeys = keyBits;
}

void VirtualScanner::loseFirmware() {
    std::lock_guard guard(impl_->lock);
    impl_->firmware.lose();
    // Losing the firmware also discards any stream in progress.
    if (impl_->pipe.stream) discardStream(*impl_);
}

void VirtualScanner::setDriverFlag(uint8_t value) {
    std::lock_guard guard(impl_->lock);
    impl_->driverFlag = value;
}

ScannerSnapshot VirtualScanner::snapshot() const {
    std::lock_guard guard(impl_->lock);
    const Impl& core = *impl_;
    // One lock for the whole snapshot and a single time reading, so state and carriage position
    // describe the same moment.
    const uint64_t now = core.now();
    ScannerSnapshot s;
    s.firmware = core.firmware.running();
    s.firmwareSize = core.firmware.size();
    s.driverFlag = core.driverFlag;
    s.afe = core.registers.afe;
    s.exposure = core.registers.exposure;
    s.testMode = core.registers.testMode;
    s.powerCommands = core.registers.powerCommands;
    s.lastAdapterMove = core.registers.lastAdapterMove;
    s.window = core.registers.window;
    s.scanStarted = core.pipe.stream != nullptr;
    s.streaming = core.pipe.streaming;
    s.streamBytes = core.pipe.stream ? core.pipe.stream->totalBytes() : 0;
    s.streamDelivered = core.pipe.delivered;
    s.pendingReads = static_cast<uint32_t>(core.pipe.pending.size());
    s.state = core.stateByte(now);
    s.carriageLine = core.carriage.position(now);
    return s;
}

// Busy means any state other than ready, that is, moving or warming.
bool VirtualScanner::busy() const { return snapshot().state != kStateReady; }

}  // namespace kr4v::virt
