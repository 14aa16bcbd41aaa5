#include "emulator/data_pipe.h"

#include <algorithm>
#include <cstring>

namespace kr4v::virt {

namespace {

// Paced, the scanner holds at most this much unread data; past it the
// carriage waits for the host, as a real scanner's buffer would make it.
constexpr size_t kPacedBufferBytes = 1u << 20;

size_t buffered(const DataPipe& pipe) { return pipe.fifo.size() - pipe.fifoHead; }

void compact(DataPipe& pipe) {
    if (pipe.fifoHead == 0) return;
    if (pipe.fifoHead == pipe.fifo.size()) {
        pipe.fifo.clear();
        pipe.fifoHead = 0;
    } else if (pipe.fifoHead > (256u << 10) && pipe.fifoHead * 2 > pipe.fifo.size()) {
        pipe.fifo.erase(pipe.fifo.begin(), pipe.fifo.begin() + static_cast<std::ptrdiff_t>(pipe.fifoHead));
        pipe.fifoHead = 0;
    }
}

Light lampLight(const Core& core, const ScanWindow& window) {
    if (window.adapterLamp()) return core.options.adapter ? Light::TransparencyLamp : Light::Off;
    // A reference capture at the adapter's calibration position is lit by the
    // adapter's lamp panel; everywhere else the LEDs light the document.
    const double start = double(window.startLine) * 600.0 / window.verticalBase();
    const bool atAdapter = start >= Geometry::kAdapterCalibrationFirstLine &&
                           start <= Geometry::kAdapterCalibrationLastLine;
    return core.options.adapter && atAdapter ? Light::TransparencyLamp : Light::Leds;
}

void produceOne(Core& core) {
    DataPipe& pipe = core.pipe;
    const double line = pipe.stream->nextLine600();
    pipe.stream->produceLine(pipe.fifo);
    core.carriage.placeAt(line, core.now());
}

// The completion is queued first: once a read is out of the waiting list it
// must be completed, whatever the record can still take.
void finish(Core& core, kr4v_bulk_read* read, bool ok, uint32_t transferred, bool cancelled,
            Completions& done) {
    done.push_back({read, ok ? 1 : 0, transferred});
    try {
        core.readRecord.push_back({read->length, transferred, ok, cancelled});
    } catch (...) {
    }
}

}  // namespace

bool prepareStream(Core& core) {
    if (!core.registers.window) return false;
    DataPipe& pipe = core.pipe;
    StreamSettings settings;
    settings.afe = core.registers.afe;
    settings.exposure = core.registers.exposure;
    settings.lampLight = lampLight(core, *core.registers.window);
    settings.arrangement = core.options.arrangement;
    pipe.stream = std::make_unique<ScanStream>(*core.registers.window, settings, *core.scene, &core.lineSerial,
                                               &pipe.replay);
    pipe.streaming = false;
    pipe.fifo.clear();
    pipe.fifoHead = 0;
    pipe.delivered = 0;
    const uint64_t now = core.now();
    pipe.arrivalMs = now + core.carriage.moveTo(pipe.stream->startLine600(), now);
    return true;
}

bool startStreaming(Core& core, Completions& done) {
    DataPipe& pipe = core.pipe;
    if (!pipe.stream) return false;
    if (!pipe.streaming) {
        pipe.streaming = true;
        pipe.nextLineDueUs = std::max(core.now(), pipe.arrivalMs) * 1000;
    }
    serviceReads(core, done);
    return true;
}

void discardStream(Core& core) {
    DataPipe& pipe = core.pipe;
    pipe.stream.reset();
    pipe.streaming = false;
    pipe.fifo.clear();
    pipe.fifoHead = 0;
    pipe.delivered = 0;
    // The motor stops where it is; only a park (0x24) brings it home. The next
    // window then starts with a move from here, short when it looks at the
    // same place again, as a calibration's captures do.
    const uint64_t now = core.now();
    core.carriage.placeAt(core.carriage.position(now), now);
}

void queueRead(Core& core, kr4v_bulk_read* read, Completions& done) {
    core.pipe.pending.push_back(read);
    serviceReads(core, done);
}

bool withdrawRead(Core& core, kr4v_bulk_read* read, Completions& done) {
    auto& pending = core.pipe.pending;
    const auto it = std::find(pending.begin(), pending.end(), read);
    if (it == pending.end()) return false;
    finish(core, read, false, 0, true, done);
    pending.erase(it);
    return true;
}

void serviceReads(Core& core, Completions& done) {
    DataPipe& pipe = core.pipe;
    while (!pipe.pending.empty() && pipe.streaming && pipe.stream) {
        kr4v_bulk_read* read = pipe.pending.front();
        const size_t wanted = read->length;
        if (!core.options.paced) {
            while (buffered(pipe) < wanted && !pipe.stream->complete()) produceOne(core);
        }
        const size_t available = buffered(pipe);
        if (available < wanted && !pipe.stream->complete()) break;
        const size_t count = std::min(wanted, available);
        if (count > 0) std::memcpy(read->buffer, pipe.fifo.data() + pipe.fifoHead, count);
        finish(core, read, true, static_cast<uint32_t>(count), false, done);
        pipe.pending.pop_front();
        pipe.fifoHead += count;
        pipe.delivered += count;
        compact(pipe);
    }
}

bool produceDueLines(Core& core) {
    DataPipe& pipe = core.pipe;
    if (!pipe.streaming || !pipe.stream || pipe.stream->complete()) return false;
    const uint64_t nowUs = core.now() * 1000;
    // A read larger than the buffer still gets its bytes.
    const size_t limit = std::max<size_t>(kPacedBufferBytes, pipe.pending.empty() ? 0 : pipe.pending.front()->length);
    if (buffered(pipe) >= limit) {
        // Stalled on a full buffer: the time waiting does not count as lines.
        pipe.nextLineDueUs = std::max(pipe.nextLineDueUs, nowUs);
        return true;
    }
    while (!pipe.stream->complete() && nowUs >= pipe.nextLineDueUs && buffered(pipe) < limit) {
        const uint64_t onTimeUs = uint64_t(pipe.stream->nextOnTime()) * core.options.exposureUnitNs / 1000;
        produceOne(core);
        pipe.nextLineDueUs += std::max<uint64_t>(onTimeUs, core.options.minLineUs);
    }
    return !pipe.stream->complete();
}

void completeReads(const Completions& done) {
    for (const Completion& c : done) kr4v_port_complete_read(c.read, c.ok, c.transferred);
}

}  // namespace kr4v::virt
