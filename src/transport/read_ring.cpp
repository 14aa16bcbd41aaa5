#include "transport/read_ring.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>


namespace kr4v {

namespace {

// Stream length in bytes of `total` samples of `format`.
uint64_t streamBytes(uint32_t total, uint32_t format, bool wide) {
    const uint64_t samples = total;
    switch (format) {
        case 16: return 2 * samples;
        case 10: return wide ? 2 * samples : samples * 5 / 4;
        case 12: return wide ? 2 * samples : samples * 3 / 2;
        case 14: return wide ? 2 * samples : samples * 7 / 4;
        default: return samples;
    }
}

uint32_t roundUpToGranule(uint32_t bytes) {
    return (bytes + kReadGranule - 1) / kReadGranule * kReadGranule;
}

std::unique_ptr<uint8_t[]> zeroedBuffer(uint32_t bytes) {
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[bytes]());
}

// Splits the stream into reads: all of ringChunkBytes but the last, which
// carries the remainder rounded up to the read granule.
void planReads(ReadRing& r, uint64_t stream) {
    r.ringReadCount = static_cast<uint32_t>(stream / r.ringChunkBytes);
    r.ringShortStream = r.ringReadCount == 0;
    const auto remainder = static_cast<uint32_t>(stream % r.ringChunkBytes);
    if (remainder != 0) {
        r.ringLastReadBytes = roundUpToGranule(remainder);
        ++r.ringReadCount;
    } else {
        r.ringLastReadBytes = r.ringChunkBytes;
    }
}

// Each buffer also holds a last read that rounding made longer than a chunk
// (a chunk that is not a multiple of the granule).
bool allocateSlots(ReadRing& r) {
    const uint32_t bufferBytes = std::max(r.ringChunkBytes, r.ringLastReadBytes);
    for (uint32_t i = 0; i < r.ringBufferCount; ++i) {
        auto slot = std::unique_ptr<RingSlot>(new (std::nothrow) RingSlot);
        if (!slot) return false;
        slot->buffer = zeroedBuffer(bufferBytes);
        if (!slot->buffer) return false;
        std::lock_guard guard(r.slotsLock);
        r.ringSlots.push_back(std::move(slot));
    }
    r.ringStaging = zeroedBuffer(r.ringChunkBytes);
    return r.ringStaging != nullptr;
}

void issueRead(ReadRing& r, platform::Handle handle, RingSlot& slot, uint32_t length) {
    slot.requestedBytes = length;
    // A read the platform refuses counts as completed and failed; the fetch
    // that waits for it reports the failure. Started under the slots lock,
    // so a cancel from another thread finds it either not yet started or
    // wholly in flight.
    std::lock_guard guard(r.slotsLock);
    slot.read.start(handle, slot.buffer.get(), length);
}

// The first fetch puts every slot to work, in stream order.
void issueFirstReads(ReadRing& r, platform::Handle handle) {
    r.ringCoversAll = r.ringReadCount <= r.ringBufferCount;
    if (r.ringCoversAll) r.ringBufferCount = r.ringReadCount;
    if (r.ringBufferCount == 0) {
        issueRead(r, handle, *r.ringSlots[0], r.ringChunkBytes);
        return;
    }
    for (uint32_t i = 0; i < r.ringBufferCount; ++i) {
        const bool last = r.ringShortStream || (r.ringCoversAll && i + 1 == r.ringBufferCount);
        issueRead(r, handle, *r.ringSlots[i], last ? r.ringLastReadBytes : r.ringChunkBytes);
    }
}

// After chunk ringConsumed has been taken from `slot`, the slot carries the
// read ringBufferCount positions further on, if the stream has one.
void rearmSlot(ReadRing& r, platform::Handle handle, RingSlot& slot) {
    const uint32_t stillToIssue = r.ringReadCount - r.ringBufferCount;
    const uint32_t taken = r.ringConsumed + 1;
    if (taken < stillToIssue) {
        issueRead(r, handle, slot, r.ringChunkBytes);
    } else if (taken == stillToIssue) {
        issueRead(r, handle, slot, r.ringLastReadBytes);
    } else {
        slot.requestedBytes = 0;
    }
}

// Takes the next chunk into ringStaging. Returns 0 without taking it when
// its read times out, fails or brings other than the bytes asked for; the
// read then stays the one the next fetch waits for.
int32_t fetchChunk(ReadRing& r, platform::Handle handle) {
    if (r.ringStartPending) {
        issueFirstReads(r, handle);
        r.ringStartPending = 0;
    }
    if (r.ringConsumed >= std::max<uint32_t>(r.ringReadCount, 1)) return 0;  // past the stream
    const uint32_t index = r.ringBufferCount == 0 ? 0 : r.ringConsumed % r.ringBufferCount;
    RingSlot& slot = *r.ringSlots[index];
    if (slot.requestedBytes == 0) return 0;
    if (slot.read.wait(r.readTimeoutMs) != platform::AsyncRead::Wait::Signalled) return 0;
    uint32_t transferred = 0;
    if (!slot.read.result(&transferred) || transferred != slot.requestedBytes) return 0;
    std::memcpy(r.ringStaging.get(), slot.buffer.get(), r.ringChunkBytes);
    r.ringNeedFetch = 0;
    rearmSlot(r, handle, slot);
    ++r.ringConsumed;
    return 1;
}

// Lets each read still in flight finish, cancels it if it does not, and only
// then releases the buffers it writes into.
void releaseRing(ReadRing& r) {
    for (auto& slot : r.ringSlots) {
        if (!slot->read.inFlight()) continue;
        slot->read.wait(kRingCloseWaitMs);
        if (slot->read.inFlight()) slot->read.cancel();
    }
    std::lock_guard guard(r.slotsLock);
    r.ringSlots.clear();
    r.ringStaging.reset();
}

}  // namespace

int32_t openReadRing(ReadRing& r, uint32_t totalSamples, uint32_t chunkBytes, uint32_t bufferCount,
                     uint32_t sampleFormat, int32_t wideSamples) {
    releaseRing(r);
    r.ringStartPending = 1;
    r.ringNeedFetch = 1;
    r.ringConsumed = 0;
    r.ringPosition = 0;
    r.ringCoversAll = 0;
    r.ringChunkBytes = chunkBytes;
    r.ringBufferCount = bufferCount;
    if (chunkBytes == 0 || bufferCount == 0 || bufferCount > kRingMaxBuffers) return 0;
    const uint64_t stream = streamBytes(totalSamples, sampleFormat, wideSamples != 0);
    if (stream > std::numeric_limits<uint32_t>::max()) return 0;
    planReads(r, stream);
    if (!allocateSlots(r)) {
        releaseRing(r);
        return 0;
    }
    return 1;
}

int32_t readFromRing(ReadRing& r, platform::Handle handle, uint8_t* destination, uint32_t byteCount,
                     uint32_t* delivered, uint32_t /*sampleFormat*/, int32_t defaultResult) {
    uint32_t ignoredCount = 0;
    uint32_t& count = delivered ? *delivered : ignoredCount;
    count = 0;
    if (r.ringSlots.empty() || !r.ringStaging) return 0;
    if (byteCount > r.ringChunkBytes || (byteCount != 0 && !destination)) return 0;
    count = byteCount;

    int32_t result = defaultResult;
    if (r.ringNeedFetch) {
        if (!fetchChunk(r, handle)) return 0;
        result = 1;
    }
    const uint32_t chunk = r.ringChunkBytes;
    const uint32_t position = r.ringPosition;
    const uint8_t* staging = r.ringStaging.get();
    if (position + byteCount > chunk) {
        const uint32_t head = chunk - position;
        std::memcpy(destination, staging + position, head);
        if (!fetchChunk(r, handle)) return 0;
        const uint32_t tail = byteCount - head;
        std::memcpy(destination + head, staging, tail);
        r.ringPosition = tail;
        return 1;
    }
    std::memcpy(destination, staging + position, byteCount);
    if (position + byteCount == chunk) {
        r.ringPosition = 0;
        r.ringNeedFetch = 1;
    } else {
        r.ringPosition = position + byteCount;
    }
    return result;
}

int32_t closeReadRing(ReadRing& r) {
    releaseRing(r);
    return 1;
}

void cancelRingReads(ReadRing& r) {
    std::lock_guard guard(r.slotsLock);
    for (auto& slot : r.ringSlots) {
        if (slot && slot->read.inFlight()) slot->read.cancel();
    }
}

ReadRing::~ReadRing() { releaseRing(*this); }

}  // namespace kr4v
