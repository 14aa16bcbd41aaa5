/*
 * Stands in for a scanner behind the device port: the constructor hands the port a table of static
 * callbacks with this object as their ctx, and each callback casts ctx back. Test-side setters and
 * getters share every field with those callbacks under lock_. Control calls are recorded, may be
 * failed by index or code, update the driver flag on a flag write, and are answered by the
 * responder, the flag or queued frames. Bulk reads reserve stream bytes in submission order and
 * complete at once, fail, or are held until cancelled or released. Completions go to the port only
 * after lock_ is released.
 */
#include "support/scripted_device.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "platform/device_port.h"

namespace kr4v::testing {

namespace {
// The first input byte of a driver-flag write that sets the flag; the new value sits in the third
// byte.
constexpr uint8_t kDriverFlagSetCode = 0x01;
}

ScriptedDevice::ScriptedDevice(std::string name) : name_(std::move(name)) {
    ops_.test_open = &ScriptedDevice::testOpen;
    ops_.open_pipe = &ScriptedDevice::openPipe;
    ops_.close_pipe = &ScriptedDevice::closePipe;
    ops_.control = &ScriptedDevice::control;
    ops_.submit_read = &ScriptedDevice::submitRead;
    ops_.cancel_read = &ScriptedDevice::cancelRead;
    // A negative id means the port did not take the device, and the constructor throws rather than
    // leave an object with no id.
    id_ = kr4v_port_attach_device(&ops_, this, name_.c_str());
    if (id_ < 0) throw std::runtime_error("the port refused the scripted device");
}

// Detaching cancels and completes every read still held, through cancelRead.
ScriptedDevice::~ScriptedDevice() { kr4v_port_detach_device(id_); }

std::string ScriptedDevice::path() const {
    // The port's listing is searched for the marker "#name#id#", for example "#scripted#3#"; an
    // empty string comes back when no listed path contains it.
    const std::string marker = "#" + name_ + "#" + std::to_string(id_) + "#";
    for (const auto& entry : platform::listInterfaces(platform::kScannerInterfaceClass)) {
        if (entry.path.find(marker) != std::string::npos) return entry.path;
    }
    return {};
}

void ScriptedDevice::refuseTestOpens(bool refuse) {
    std::lock_guard guard(lock_);
    refuseTestOpens_ = refuse;
}

void ScriptedDevice::refusePipeOpens(bool refuse) {
    std::lock_guard guard(lock_);
    refusePipeOpens_ = refuse;
}

void ScriptedDevice::setEnumerationFaults(bool enumFails, bool detailFails) {
    platform::setInterfaceFaults(id_, enumFails, detailFails);
}

uint32_t ScriptedDevice::testOpens() const {
    std::lock_guard guard(lock_);
    return testOpens_;
}

std::vector<std::string> ScriptedDevice::pipeOpens() const {
    std::lock_guard guard(lock_);
    return pipeOpens_;
}

bool ScriptedDevice::pipeIsOpen() const {
    std::lock_guard guard(lock_);
    return pipeOpen_;
}

void ScriptedDevice::queueAnswer(std::vector<uint8_t> frameStart) {
    Frame frame{};
    // The frame starts all zeros, so a short answer is zero-padded and anything past 64 bytes is
    // dropped: {0x02} gives 0x02 followed by 63 zeros.
    std::copy_n(frameStart.begin(), std::min(frameStart.size(), frame.size()), frame.begin());
    std::lock_guard guard(lock_);
    answers_.push_back(frame);
}

void ScriptedDevice::queueStatus(uint8_t status, uint32_t times) {
    // queueStatus(s, 3) queues three frames, each starting with s.
    for (uint32_t i = 0; i < times; ++i) queueAnswer({status});
}

void ScriptedDevice::setResponder(Responder responder) {
    std::lock_guard guard(lock_);
    responder_ = std::move(responder);
}

void ScriptedDevice::failControlCall(size_t callIndex) {
    std::lock_guard guard(lock_);
    failingCalls_.insert(callIndex);
}

void ScriptedDevice::failControlCode(uint32_t code) {
    std::lock_guard guard(lock_);
    failingCodes_.insert(code);
}

std::vector<ScriptedDevice::ControlCall> ScriptedDevice::controlCalls() const {
    std::lock_guard guard(lock_);
    return calls_;
}

// Only the record is cleared; callsMade_ keeps counting, so failControlCall indices still count
// from construction.
void ScriptedDevice::clearControlCalls() {
    std::lock_guard guard(lock_);
    calls_.clear();
}

uint8_t ScriptedDevice::driverFlag() const {
    std::lock_guard guard(lock_);
    return driverFlag_;
}

void ScriptedDevice::setDriverFlag(uint8_t flag) {
    std::lock_guard guard(lock_);
    driverFlag_ = flag;
}

void ScriptedDevice::setStream(std::vector<uint8_t> bytes) {
    std::lock_guard guard(lock_);
    stream_ = std::move(bytes);
    // The next read starts at the new stream's first byte; held reads keep their old offsets, and
    // fillFromStream trims them to the new length.
    streamPosition_ = 0;
}

void ScriptedDevice::overrideRead(size_t readIndex, ReadOverride action) {
    std::lock_guard guard(lock_);
    // A later override for the same read index replaces the earlier one.
    readOverrides_[readIndex] = action;
}

std::vector<uint32_t> ScriptedDevice::readLengths() const {
    std::lock_guard guard(lock_);
    return readLengths_;
}

size_t ScriptedDevice::heldReads() const {
    std::lock_guard guard(lock_);
    return held_.size();
}

uint32_t ScriptedDevice::cancelledReads() const {
    std::lock_guard guard(lock_);
    return cancelled_;
}

// --- the device operations --------------------------------------------------

int ScriptedDevice::testOpen(void* ctx) {
    auto* self = static_cast<ScriptedDevice*>(ctx);
    std::lock_guard guard(self->lock_);
    ++self->testOpens_;
    // Every test open is counted, refused ones included; 1 accepts and 0 refuses.
    return self->refuseTestOpens_ ? 0 : 1;
}

int ScriptedDevice::openPipe(void* ctx, const char* pipeName) {
    auto* self = static_cast<ScriptedDevice*>(ctx);
    std::lock_guard guard(self->lock_);
    // A null pipe name is recorded as an empty string, and the name is recorded even when the open
    // is refused.
    self->pipeOpens_.emplace_back(pipeName ? pipeName : "");
    if (self->refusePipeOpens_) return 0;
    self->pipeOpen_ = true;
    return 1;
}

void ScriptedDevice::closePipe(void* ctx) {
    auto* self = static_cast<ScriptedDevice*>(ctx);
    std::lock_guard guard(self->lock_);
    self->pipeOpen_ = false;
}

int ScriptedDevice::control(void* ctx, uint32_t code, const uint8_t* in, uint32_t inLen,
                            uint8_t* out, uint32_t outLen, uint32_t* returned) {
    return static_cast<ScriptedDevice*>(ctx)->onControl(code, in, inLen, out, outLen, returned);
}

// The responder runs without this device's lock, so it may call back into
// the device (to read the flag or the calls so far).
int ScriptedDevice::onControl(uint32_t code, const uint8_t* in, uint32_t inLen, uint8_t* out,
                              uint32_t outLen, uint32_t* returned) {
    *returned = 0;
    // The input is copied into the record; a null input is recorded as empty.
    const ControlCall call{code, in ? std::vector<uint8_t>(in, in + inLen) : std::vector<uint8_t>{},
                           outLen};
    Frame response{};
    Responder responder;
    {
        std::lock_guard guard(lock_);
        calls_.push_back(call);
        const size_t index = callsMade_++;
        // A failed call is still recorded and still uses up an index, and it returns before the
        // flag changes or an answer is taken.
        if (failingCalls_.count(index) != 0 || failingCodes_.count(code) != 0) return 0;
        // The flag changes only for the set code with at least three input bytes.
        if (code == kDriverFlagWrite && !call.input.empty()) {
            if (call.input[0] == kDriverFlagSetCode && call.input.size() > 2) {
                driverFlag_ = call.input[2];
            }
        }
        // With nowhere to write an answer, the call succeeds without consulting the responder or
        // the queue, so no queued frame is used up.
        if (outLen == 0 || !out) return 1;
        // The responder is copied so that a setResponder from another thread cannot swap it while
        // it runs outside the lock.
        responder = responder_;
        if (!responder) scriptedAnswer(call, response);
    }
    // A responder that returns false fails the call with *returned left at 0.
    if (responder && !responder(call, response)) return 0;
    // At most 64 bytes and at most outLen: with outLen 8, only the first 8 bytes of the frame are
    // copied.
    const uint32_t count = std::min<uint32_t>(outLen, response.size());
    std::memcpy(out, response.data(), count);
    *returned = count;
    return 1;
}

void ScriptedDevice::scriptedAnswer(const ControlCall& call, Frame& response) {
    // A flag read answers with the flag in byte 1 and zeros elsewhere, without touching the queue;
    // with an empty queue any other call gets the zeroed frame.
    if (call.code == kDriverFlagRead) {
        response[1] = driverFlag_;
    } else if (!answers_.empty()) {
        response = answers_.front();
        answers_.pop_front();
    }
}

size_t ScriptedDevice::reserveStream(uint32_t wanted, uint32_t* available) {
    const size_t offset = streamPosition_;
    *available = static_cast<uint32_t>(std::min<size_t>(wanted, stream_.size() - offset));
    streamPosition_ += *available;
    return offset;
}

void ScriptedDevice::fillFromStream(kr4v_bulk_read* read, size_t offset, uint32_t count) {
    // A stream replaced while the read was held may be shorter now.
    if (offset >= stream_.size()) return;
    count = static_cast<uint32_t>(std::min<size_t>(count, stream_.size() - offset));
    if (count != 0) std::memcpy(read->buffer, stream_.data() + offset, count);
}

// Reads complete here, on the submitting thread, once this device's own lock
// is released; held reads complete on cancel or release.
int ScriptedDevice::submitRead(void* ctx, kr4v_bulk_read* read) {
    auto* self = static_cast<ScriptedDevice*>(ctx);
    int ok = 1;
    uint32_t transferred = 0;
    {
        std::lock_guard guard(self->lock_);
        // The index is the number of reads submitted before this one, which is how overrideRead
        // counts.
        const size_t index = self->readLengths_.size();
        self->readLengths_.push_back(read->length);
        ReadOverride action;
        if (auto it = self->readOverrides_.find(index); it != self->readOverrides_.end()) {
            action = it->second;
        }
        if (action.outcome == ReadOutcome::Fail) {
            // A failed read reserves no stream bytes, so the next read takes the bytes this one
            // would have had.
            ok = 0;
        } else {
            // A Short read asking for more than the buffer holds is capped at the read's length;
            // Full and Hold ask for the whole length.
            const uint32_t wanted = action.outcome == ReadOutcome::Short
                                        ? std::min(action.transferred, read->length)
                                        : read->length;
            const size_t offset = self->reserveStream(wanted, &transferred);
            if (action.outcome == ReadOutcome::Hold) {
                // The held read's bytes are already reserved, so later reads take the bytes after
                // them; it returns without completing.
                self->held_.push_back({read, offset, transferred});
                return 1;
            }
            self->fillFromStream(read, offset, transferred);
        }
    }
    // Completion happens after the lock is released.
    kr4v_port_complete_read(read, ok, transferred);
    return 1;
}

void ScriptedDevice::cancelRead(void* ctx, kr4v_bulk_read* read) {
    auto* self = static_cast<ScriptedDevice*>(ctx);
    {
        std::lock_guard guard(self->lock_);
        auto it = std::find_if(self->held_.begin(), self->held_.end(),
                               [read](const HeldRead& held) { return held.read == read; });
        // A read that is not held has already completed, so the cancel does nothing.
        if (it == self->held_.end()) return;
        self->held_.erase(it);
        ++self->cancelled_;
        // A cancelled transfer may still have written into the buffer: touch
        // it, so a buffer released before its read ended shows up.
        if (read->length != 0) read->buffer[0] = 0;
    }
    // A cancelled read completes as failed with no bytes.
    kr4v_port_complete_read(read, 0, 0);
}

void ScriptedDevice::releaseHeldReads() {
    // Held reads are filled under the lock but completed after it is released.
    std::vector<std::pair<kr4v_bulk_read*, uint32_t>> done;
    {
        std::lock_guard guard(lock_);
        for (const HeldRead& held : held_) {
            // The bytes come from the stream as it is at release time, trimmed if setStream
            // shortened it.
            fillFromStream(held.read, held.offset, held.count);
            done.emplace_back(held.read, held.count);
        }
        held_.clear();
    }
    for (auto& [read, transferred] : done) kr4v_port_complete_read(read, 1, transferred);
}

}  // namespace kr4v::testing
