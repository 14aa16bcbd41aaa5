/*
 * Tests the read ring, which reads a scanner stream ahead in chunks held in a fixed number of
 * slots. openReadRing sizes the stream and its reads but issues none. readFromRing copies
 * requested bytes out of completed chunks, issuing the slots' reads on first use and re-arming
 * each slot with the next chunk once its chunk is taken. closeReadRing cancels and waits out reads
 * still in flight. Cases that need their own device open a second pipe straight through the
 * platform, and contents are compared byte for byte against slices of a generated pattern.
 */
#include "transport/read_ring.h"

#include <vector>

#include "support/scripted_device.h"
#include "transport/device_discovery.h"
#include "transport_fixture.h"

namespace kr4v::testing {
namespace {

using Bytes = std::vector<uint8_t>;
using Outcome = ScriptedDevice::ReadOutcome;

// A stream whose bytes do not repeat with any chunk size used here.
Bytes streamOf(size_t length) {
    Bytes bytes(length);
    // Since 131 is odd, i * 131 runs through all 256 byte values every 256 bytes, and the i >> 8
    // term shifts each 256-byte block so the blocks differ.
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(i * 131 + (i >> 8));
    return bytes;
}

class ReadRingTest : public TransportTest {
protected:
    ReadRingTest() {
        handle = openScannerPipe(transport, 4, 0, true);
        EXPECT_NE(handle, platform::kInvalidHandle);
    }
    // The ring is closed before the pipe its reads were issued on.
    ~ReadRingTest() override {
        closeReadRing(ring);
        closeScanner(handle, 4);
    }

    // Reads `length` bytes; the result of the call goes to *result.
    Bytes read(uint32_t length, int32_t* result = nullptr, int32_t defaultResult = 1) {
        // Starts from 0xEE bytes; every call also expects the full length to be reported as
        // delivered.
        Bytes out(length, 0xEE);
        uint32_t delivered = 0;
        const int32_t r = readFromRing(ring, handle, out.data(), length, &delivered, 8, defaultResult);
        if (result) *result = r;
        EXPECT_EQ(delivered, length);
        return out;
    }

    static Bytes slice(const Bytes& bytes, size_t from, size_t length) {
        return Bytes(bytes.begin() + from, bytes.begin() + from + length);
    }

    ScriptedDevice device;
    platform::Handle handle = platform::kInvalidHandle;
};

TEST_F(ReadRingTest, StreamLengthFollowsTheSampleFormat) {
    struct Case {
        uint32_t format;
        int32_t wide;
        uint32_t bytes;
    };
    const Case cases[] = {{8, 0, 1000},  {16, 0, 2000}, {10, 0, 1250}, {10, 1, 2000},
                          {12, 0, 1500}, {12, 1, 2000}, {14, 0, 1750}, {14, 1, 2000},
                          {3, 1, 1000}};
    for (const Case c : cases) {
        SCOPED_TRACE(c.format);
        // With a chunk of one byte the read count equals the stream's length in bytes: 1000
        // samples take 1000 bytes at 8 bits, 1250 packed at 10 bits and 2000 when wide.
        ASSERT_EQ(openReadRing(ring, 1000, 1, 5, c.format, c.wide), 1);
        EXPECT_EQ(ring.ringReadCount, c.bytes);
    }
}

TEST_F(ReadRingTest, UnusableSizesAreRefused) {
    // Chunk size 0, then 0 slots, then 51 slots are each refused.
    EXPECT_EQ(openReadRing(ring, 1000, 0, 5, 8, 0), 0);
    EXPECT_EQ(openReadRing(ring, 1000, 1024, 0, 8, 0), 0);
    EXPECT_EQ(openReadRing(ring, 1000, 1024, 51, 8, 0), 0);
    // 0x80000001 samples of two bytes make 0x100000002 bytes, more than 32 bits hold.
    EXPECT_EQ(openReadRing(ring, 0x80000001u, 1024, 5, 16, 0), 0) << "stream beyond 32 bits";

    ASSERT_EQ(openReadRing(ring, 4096, 1024, 5, 8, 0), 1);
    Bytes tooMuch(1025);
    uint32_t delivered = 7;
    // A request longer than one 1024-byte chunk is refused before any read is issued, with
    // delivered set to 0.
    EXPECT_EQ(readFromRing(ring, handle, tooMuch.data(), 1025, &delivered, 8, 1), 0);
    EXPECT_EQ(delivered, 0u);
    EXPECT_TRUE(device.readLengths().empty());
}

// 3 x 30720 + 1000 bytes on 5 slots: four reads issued at once, the last
// of the remainder rounded up to 1024, and nothing re-armed.
TEST_F(ReadRingTest, StreamThatFitsTheSlotsIsReadAtOnce) {
    const uint32_t total = 3 * 30720 + 1000;
    const Bytes stream = streamOf(3 * 30720 + 1024);
    device.setStream(stream);
    ASSERT_EQ(openReadRing(ring, total, 30720, 5, 8, 0), 1);
    // 93160 bytes need ceil(93160 / 30720) = 4 reads, fewer than the 5 slots, so every read is
    // issued at once.
    EXPECT_EQ(ring.ringReadCount, 4u);
    // The 1000-byte remainder is rounded up to the next multiple of 64, which is 1024, so the
    // generated stream is 24 bytes longer than the total.
    EXPECT_EQ(ring.ringLastReadBytes, 1024u);
    EXPECT_TRUE(device.readLengths().empty()) << "open issues no read";

    Bytes received;
    for (uint32_t at = 0; at < total; at += 5000) {
        int32_t result = 0;
        const Bytes piece = read(std::min<uint32_t>(5000, total - at), &result);
        ASSERT_EQ(result, 1) << "at " << at;
        received.insert(received.end(), piece.begin(), piece.end());
    }
    EXPECT_EQ(received, slice(stream, 0, total));
    EXPECT_EQ(device.readLengths(), (std::vector<uint32_t>{30720, 30720, 30720, 1024}));
    EXPECT_EQ(ring.ringBufferCount, 4u);
    EXPECT_EQ(ring.ringCoversAll, 1);
}

// Ten chunks on five slots: taking chunks 0-4 re-arms their slots for reads
// 5-9, the last one with the rounded remainder; chunks 5-9 re-arm nothing.
TEST_F(ReadRingTest, SlotsAreReArmedInStreamOrderUntilTheLastRead) {
    const uint32_t total = 10 * 1024 - 100;
    const Bytes stream = streamOf(10 * 1024);
    device.setStream(stream);
    ASSERT_EQ(openReadRing(ring, total, 1024, 5, 8, 0), 1);
    // 10140 bytes in 1024-byte chunks leave a remainder of 924, rounded up to 960 = 15 x 64.
    EXPECT_EQ(ring.ringLastReadBytes, 960u);

    for (uint32_t k = 0; k < 10; ++k) {
        const uint32_t length = k < 9 ? 1024 : 924;
        int32_t result = 0;
        EXPECT_EQ(read(length, &result), slice(stream, k * 1024, length)) << "chunk " << k;
        EXPECT_EQ(result, 1);
        // The first call issues the five slot reads and re-arms slot 0, giving 6; each later chunk
        // up to chunk 4 re-arms one more, reaching 10.
        EXPECT_EQ(device.readLengths().size(), k < 5 ? 6 + k : 10) << "after chunk " << k;
    }
    const auto lengths = device.readLengths();
    EXPECT_EQ(std::count(lengths.begin(), lengths.end(), 1024u), 9);
    EXPECT_EQ(lengths.back(), 960u);
    // Ten reads on five slots do not fit at once, so the ring does not cover the whole stream.
    EXPECT_EQ(ring.ringCoversAll, 0);

    int32_t result = 1;
    read(101, &result, 1);
    EXPECT_EQ(result, 0) << "no chunk is fetched past the end of the stream";
    EXPECT_EQ(device.readLengths().size(), 10u);
}

TEST_F(ReadRingTest, ExactFitAndSpanningReadsKeepStreamOrder) {
    const Bytes stream = streamOf(4 * 1024);
    device.setStream(stream);
    ASSERT_EQ(openReadRing(ring, 4 * 1024, 1024, 2, 8, 0), 1);
    // A result no fetch produces, so it comes back only from a call that fetched nothing.
    constexpr int32_t kNoFetch = 7;

    int32_t result = 0;
    EXPECT_EQ(read(1000, &result, kNoFetch), slice(stream, 0, 1000));
    EXPECT_EQ(result, 1);
    // Exactly the 24 bytes left: no fetch now, the next call fetches first.
    EXPECT_EQ(read(24, &result, kNoFetch), slice(stream, 1000, 24));
    EXPECT_EQ(result, kNoFetch);
    EXPECT_EQ(ring.ringConsumed, 1u);
    EXPECT_EQ(ring.ringNeedFetch, 1);
    EXPECT_EQ(read(1000, &result, kNoFetch), slice(stream, 1024, 1000));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(ring.ringConsumed, 2u);
    // 48 bytes: 24 from the end of chunk 1, 24 from the start of chunk 2.
    EXPECT_EQ(read(48, &result, kNoFetch), slice(stream, 2024, 48));
    EXPECT_EQ(result, 1);
    // The read ends 24 bytes into chunk 2.
    EXPECT_EQ(ring.ringPosition, 24u);
    EXPECT_EQ(read(1024, &result, kNoFetch), slice(stream, 2072, 1024));
    EXPECT_EQ(read(1000, &result, kNoFetch), slice(stream, 3096, 1000));
}

// 1000 bytes are read as one read of 1024; the read must bring exactly that.
TEST_F(ReadRingTest, ShortStreamIsOneRoundedReadOfExactSize) {
    struct Case {
        size_t deviceBytes;
        int32_t result;
    };
    for (const Case c : {Case{1024, 1}, Case{1000, 0}}) {
        SCOPED_TRACE(c.deviceBytes);
        const Bytes stream = streamOf(c.deviceBytes);
        ScriptedDevice fresh("fresh");
        fresh.setStream(stream);
        const platform::Handle pipe =
            platform::openPath((fresh.path() + "\\PIPE00").c_str(), true);
        ASSERT_EQ(openReadRing(ring, 1000, 30720, 5, 8, 0), 1);
        // 1000 bytes against a chunk of 30720 mark the stream short.
        EXPECT_EQ(ring.ringShortStream, 1);
        Bytes out(1000);
        uint32_t delivered = 0;
        // A device holding only 1000 bytes gives a short transfer for the 1024-byte read, so the
        // call returns 0; all 1000 bytes are still expected as delivered, with no chunk counted as
        // consumed.
        EXPECT_EQ(readFromRing(ring, pipe, out.data(), 1000, &delivered, 8, 0), c.result);
        EXPECT_EQ(delivered, 1000u);
        EXPECT_EQ(fresh.readLengths(), std::vector<uint32_t>{1024});
        EXPECT_EQ(ring.ringConsumed, c.result == 1 ? 1u : 0u);
        if (c.result == 1) {
            EXPECT_EQ(out, slice(stream, 0, 1000));
        }
        closeReadRing(ring);
        platform::closeHandle(pipe);
    }
}

// Chunks that are not a multiple of the 64-byte granule: the rounded last
// read is longer than a chunk and must still land inside its buffer.
TEST_F(ReadRingTest, RoundedLastReadLongerThanAChunkStaysInItsBuffer) {
    const Bytes stream = streamOf(100 + 128);
    device.setStream(stream);
    ASSERT_EQ(openReadRing(ring, 199, 100, 5, 8, 0), 1);
    // 199 - 100 leaves 99, rounded up to 128, which is longer than the 100-byte chunk.
    EXPECT_EQ(ring.ringLastReadBytes, 128u);
    int32_t result = 0;
    EXPECT_EQ(read(100, &result), slice(stream, 0, 100));
    EXPECT_EQ(read(99, &result), slice(stream, 100, 99));
    EXPECT_EQ(result, 1);
}

TEST_F(ReadRingTest, FailedFetchTakesNoChunkAndTheCallCanBeRepeated) {
    struct Case {
        const char* name;
        ScriptedDevice::ReadOverride fault;
        uint32_t firstRead;  // bytes read before the failing fetch
        uint32_t failingRead;
    };
    const Case cases[] = {
        {"failed transfer", {Outcome::Fail, 0}, 1024, 100},
        {"short transfer", {Outcome::Short, 512}, 1024, 100},
        {"failure while spanning", {Outcome::Fail, 0}, 1000, 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDevice fresh("fresh");
        fresh.setStream(streamOf(8 * 1024));
        // Read index 1 is chunk 1, the first fetch after the bytes taken from chunk 0.
        fresh.overrideRead(1, c.fault);
        const platform::Handle pipe =
            platform::openPath((fresh.path() + "\\PIPE00").c_str(), true);
        ASSERT_EQ(openReadRing(ring, 8 * 1024, 1024, 4, 8, 0), 1);
        Bytes out(1024);
        uint32_t delivered = 0;
        ASSERT_EQ(readFromRing(ring, pipe, out.data(), c.firstRead, &delivered, 8, 1), 1);
        const uint32_t position = ring.ringPosition;
        // Both attempts fail the same way and leave the position where the first read left it,
        // with one chunk consumed.
        for (int attempt = 0; attempt < 2; ++attempt) {
            EXPECT_EQ(readFromRing(ring, pipe, out.data(), c.failingRead, &delivered, 8, 1), 0);
            EXPECT_EQ(delivered, c.failingRead);
            EXPECT_EQ(ring.ringConsumed, 1u);
            EXPECT_EQ(ring.ringPosition, position);
        }
        closeReadRing(ring);
        platform::closeHandle(pipe);
    }
}

TEST_F(ReadRingTest, FetchTimesOutOnTheLibraryClockAndWaitsForTheSameReadAgain) {
    const Bytes stream = streamOf(4 * 1024);
    device.setStream(stream);
    device.overrideRead(0, {Outcome::Hold, 0});
    // Set before open; the fetch waits exactly this long on the fake clock.
    ring.readTimeoutMs = 1234;
    ASSERT_EQ(openReadRing(ring, 4 * 1024, 1024, 2, 8, 0), 1);

    const uint64_t before = fakeClock->nowMs();
    int32_t result = 1;
    read(100, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(fakeClock->nowMs() - before, 1234u);
    EXPECT_EQ(ring.ringConsumed, 0u);
    EXPECT_EQ(device.heldReads(), 1u) << "the late read stays in flight";

    // Once released, the same held read supplies the first 100 bytes.
    device.releaseHeldReads();
    EXPECT_EQ(read(100, &result), slice(stream, 0, 100));
    EXPECT_EQ(result, 1);
}

// Reads still in flight at close are cancelled and completed before their
// buffers go (the scripted device writes into a cancelled read's buffer).
TEST_F(ReadRingTest, CloseCancelsReadsInFlightBeforeReleasingBuffers) {
    device.setStream(streamOf(10 * 1024));
    for (size_t k = 1; k <= 5; ++k) device.overrideRead(k, {Outcome::Hold, 0});
    ASSERT_EQ(openReadRing(ring, 10 * 1024, 1024, 5, 8, 0), 1);
    int32_t result = 0;
    read(1024, &result);
    ASSERT_EQ(result, 1);
    ASSERT_EQ(device.heldReads(), 5u) << "reads 1-4 and the re-armed read 5";

    const uint64_t before = fakeClock->nowMs();
    EXPECT_EQ(closeReadRing(ring), 1);
    EXPECT_EQ(device.cancelledReads(), 5u);
    EXPECT_EQ(device.heldReads(), 0u);
    EXPECT_TRUE(ring.ringSlots.empty());
    // Close waits kRingCloseWaitMs on the fake clock for each of the five cancelled reads.
    EXPECT_EQ(fakeClock->nowMs() - before, 5u * kRingCloseWaitMs);
}

TEST_F(ReadRingTest, OpeningAgainEndsTheReadsOfThePreviousStream) {
    device.setStream(streamOf(8 * 1024));
    for (size_t k = 0; k < 3; ++k) device.overrideRead(k, {Outcome::Hold, 0});
    ASSERT_EQ(openReadRing(ring, 8 * 1024, 1024, 3, 8, 0), 1);
    int32_t result = 1;
    read(10, &result);
    EXPECT_EQ(result, 0);
    // Reopening for a new stream cancels the three reads still held from the old one.
    ASSERT_EQ(openReadRing(ring, 1024, 1024, 1, 8, 0), 1);
    EXPECT_EQ(device.cancelledReads(), 3u);
    EXPECT_EQ(device.heldReads(), 0u);
}

}  // namespace
}  // namespace kr4v::testing
