/*
 * Drives the device port's path lookup, open, device control and AsyncRead through an in-process
 * back end that is attached with kr4v_port_attach_device. HeldReads is both the back end's context
 * and the test's view of it: the lambdas in kOps record opens, echo control bytes and park reads,
 * and tests later finish or cancel those reads through finishAll or the port. Each test attaches a
 * fresh device in SetUp and finds it by the "held" name and its id in the interface list, and
 * TearDown detaches it unless the test already has.
 */
#include "platform/device_port.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "kr4vspi/kr4v_port.h"
#include "platform/clock.h"
#include "support/fake_clock.h"

namespace kr4v::platform {
namespace {

using kr4v::testing::ScopedFakeClock;

// A minimal back end: echoes control input, holds reads until told to finish
// them, and completes held reads as failed when cancelled.
struct HeldReads {
    // Guards held, which the submit and cancel callbacks and finishAll may reach from different
    // threads.
    std::mutex lock;
    std::vector<kr4v_bulk_read*> held;
    // When false, the first callback refuses the open, so openPath on the interface path fails.
    bool acceptTestOpen = true;
    // When true, submit completes the read before returning, which exercises a completion inside
    // the submit call.
    bool completeAtOnce = false;
    int pipesOpen = 0;
    std::string lastPipe;

    static HeldReads& of(void* ctx) { return *static_cast<HeldReads*>(ctx); }

    // The lock is held only for the swap, so kr4v_port_complete_read runs without it and any read
    // submitted meanwhile lands in the now-empty list. Each buffer is filled with 0xAB and reports
    // its whole length on success or 0 bytes on failure.
    void finishAll(int ok) {
        std::vector<kr4v_bulk_read*> reads;
        {
            std::lock_guard guard(lock);
            reads.swap(held);
        }
        for (kr4v_bulk_read* r : reads) {
            std::memset(r->buffer, 0xAB, r->length);
            kr4v_port_complete_read(r, ok, ok ? r->length : 0);
        }
    }
};

const kr4v_device_ops kOps = {
    [](void* ctx) { return HeldReads::of(ctx).acceptTestOpen ? 1 : 0; },
    [](void* ctx, const char* pipe) {
        HeldReads::of(ctx).pipesOpen++;
        HeldReads::of(ctx).lastPipe = pipe;
        return 1;
    },
    [](void* ctx) { HeldReads::of(ctx).pipesOpen--; },
    [](void*, uint32_t code, const uint8_t* in, uint32_t inLen, uint8_t* out, uint32_t outLen,
       uint32_t* returned) {
        // 0xDEAD is the one code the fake refuses; the tests use it to see a back-end failure come
        // through deviceControl.
        if (code == 0xDEAD) return 0;
        // Echoes the shorter of input and output, e.g. 4 bytes in and 8 bytes of room give 4 bytes
        // back.
        const uint32_t n = inLen < outLen ? inLen : outLen;
        if (n) std::memcpy(out, in, n);
        *returned = n;
        return 1;
    },
    [](void* ctx, kr4v_bulk_read* read) {
        HeldReads& self = HeldReads::of(ctx);
        if (self.completeAtOnce) {
            std::memset(read->buffer, 0x5A, read->length);
            kr4v_port_complete_read(read, 1, read->length);
            return 1;
        }
        std::lock_guard guard(self.lock);
        self.held.push_back(read);
        return 1;
    },
    [](void* ctx, kr4v_bulk_read* read) {
        // The cancel callback completes the read as failed only if it is still parked; a read that
        // finishAll already took out is not completed a second time.
        HeldReads& self = HeldReads::of(ctx);
        bool found = false;
        {
            std::lock_guard guard(self.lock);
            for (auto it = self.held.begin(); it != self.held.end(); ++it) {
                if (*it == read) {
                    self.held.erase(it);
                    found = true;
                    break;
                }
            }
        }
        if (found) kr4v_port_complete_read(read, 0, 0);
    },
};

class DevicePortTest : public ::testing::Test {
protected:
    // Attaches under the name "held"; the returned id is negative on failure, which TearDown then
    // skips.
    void SetUp() override { id_ = kr4v_port_attach_device(&kOps, &device_, "held"); }
    void TearDown() override {
        if (id_ >= 0) kr4v_port_detach_device(id_);
    }
    // Picks this fixture's own interface by its "#held#<id>#" part, e.g. "#held#3#" for id 3, so
    // other attached devices are not matched; it is empty when none is found.
    std::string path() {
        for (const auto& entry : listInterfaces(kScannerInterfaceClass)) {
            if (entry.path.find("#held#" + std::to_string(id_) + "#") != std::string::npos)
                return entry.path;
        }
        return {};
    }
    Handle openPipe() { return openPath((path() + "\\PIPE00").c_str(), true); }

    HeldReads device_;
    int id_ = -1;
};

TEST_F(DevicePortTest, ListsAttachedInterfaceOfScannerClassOnly) {
    ASSERT_FALSE(path().empty());
    EXPECT_TRUE(listInterfaces("{00000000-0000-0000-0000-000000000000}").empty());
}

TEST_F(DevicePortTest, OpensInterfaceAndPipeAndRefusesUnknownPaths) {
    const Handle iface = openPath(path().c_str(), false);
    ASSERT_NE(iface, kInvalidHandle);
    EXPECT_TRUE(closeHandle(iface));
    // A second close of the same handle fails, so a closed handle is not reused.
    EXPECT_FALSE(closeHandle(iface));

    const Handle pipe = openPipe();
    ASSERT_NE(pipe, kInvalidHandle);
    EXPECT_EQ(device_.lastPipe, "PIPE00");
    EXPECT_EQ(device_.pipesOpen, 1);
    EXPECT_TRUE(closeHandle(pipe));
    EXPECT_EQ(device_.pipesOpen, 0);

    EXPECT_EQ(openPath("\\\\?\\nothing", false), kInvalidHandle);
    device_.acceptTestOpen = false;
    EXPECT_EQ(openPath(path().c_str(), false), kInvalidHandle);
}

TEST_F(DevicePortTest, DeviceControlPassesBytesAndFailures) {
    const Handle pipe = openPipe();
    uint8_t in[4] = {1, 2, 3, 4}, out[8] = {};
    uint32_t returned = 99;
    // 4 bytes in and 8 bytes of room give 4 bytes back, so out[3] is the input's last byte.
    EXPECT_TRUE(deviceControl(pipe, 0x228040, in, 4, out, 8, &returned));
    EXPECT_EQ(returned, 4u);
    EXPECT_EQ(out[3], 4);
    EXPECT_FALSE(deviceControl(pipe, 0xDEAD, in, 4, out, 8, &returned));
    // After the refused code, returned reads 0, not the 4 left from the earlier call.
    EXPECT_EQ(returned, 0u);
    EXPECT_FALSE(deviceControl(kInvalidHandle, 0x228040, in, 4, out, 8, &returned));
    closeHandle(pipe);
}

TEST_F(DevicePortTest, ReadCompletesWithTransferCount) {
    const Handle pipe = openPipe();
    std::vector<uint8_t> buffer(64);
    AsyncRead read;
    ASSERT_TRUE(read.start(pipe, buffer.data(), 64));
    EXPECT_TRUE(read.inFlight());
    device_.finishAll(1);
    // The read stays in flight until finishAll completes it, and only then does the wait report
    // Signalled.
    EXPECT_EQ(read.wait(1000), AsyncRead::Wait::Signalled);
    uint32_t transferred = 0;
    EXPECT_TRUE(read.result(&transferred));
    EXPECT_EQ(transferred, 64u);
    EXPECT_EQ(buffer[63], 0xAB);
    closeHandle(pipe);
}

TEST_F(DevicePortTest, ReadTimesOutOnFakeClockThenCancels) {
    ScopedFakeClock fake;
    const Handle pipe = openPipe();
    std::vector<uint8_t> buffer(64);
    AsyncRead read;
    ASSERT_TRUE(read.start(pipe, buffer.data(), 64));
    const uint64_t before = fake->nowMs();
    // Under the fake clock the 30000 ms timeout passes without real waiting; the clock advances by
    // at least the timeout.
    EXPECT_EQ(read.wait(30000), AsyncRead::Wait::TimedOut);
    EXPECT_GE(fake->nowMs() - before, 30000u);
    // cancel makes the back end's cancel callback complete the parked read as failed, so result
    // then reports false with 0 bytes.
    read.cancel();
    uint32_t transferred = 7;
    EXPECT_FALSE(read.result(&transferred));
    EXPECT_EQ(transferred, 0u);
    closeHandle(pipe);
}

TEST_F(DevicePortTest, ReadOnInterfaceHandleFailsAtOnce) {
    const Handle iface = openPath(path().c_str(), false);
    uint8_t buffer[8];
    AsyncRead read;
    // An interface handle opened without a pipe cannot take a read: start fails, and the read
    // counts as already done and failed.
    EXPECT_FALSE(read.start(iface, buffer, 8));
    EXPECT_EQ(read.wait(0), AsyncRead::Wait::Signalled);
    EXPECT_FALSE(read.result(nullptr));
    closeHandle(iface);
}

TEST_F(DevicePortTest, SynchronousCompletionInsideSubmit) {
    device_.completeAtOnce = true;
    const Handle pipe = openPipe();
    uint8_t buffer[16];
    AsyncRead read;
    // The read completed inside submit, so result returns at once with the full 16 bytes.
    ASSERT_TRUE(read.start(pipe, buffer, 16));
    uint32_t transferred = 0;
    EXPECT_TRUE(read.result(&transferred));
    EXPECT_EQ(transferred, 16u);
    closeHandle(pipe);
}

TEST_F(DevicePortTest, UnplugCancelsReadsInFlightAndFailsTheHandle) {
    const Handle pipe = openPipe();
    std::vector<uint8_t> buffer(128);
    AsyncRead first, second;
    ASSERT_TRUE(first.start(pipe, buffer.data(), 64));
    ASSERT_TRUE(second.start(pipe, buffer.data() + 64, 64));
    // Detaching with two reads still parked completes both as failed. After that the pipe handle
    // stays open but refuses control calls and new reads.
    EXPECT_EQ(kr4v_port_detach_device(id_), 1);
    // Cleared so TearDown does not detach a second time.
    id_ = -1;
    EXPECT_FALSE(first.inFlight());
    EXPECT_FALSE(second.result(nullptr));
    uint8_t frame[64] = {};
    uint32_t returned = 0;
    EXPECT_FALSE(deviceControl(pipe, 0x228040, frame, 64, nullptr, 0, &returned));
    AsyncRead third;
    EXPECT_FALSE(third.start(pipe, buffer.data(), 64));
    closeHandle(pipe);
}

TEST_F(DevicePortTest, DestroyingAReadInFlightCancelsIt) {
    const Handle pipe = openPipe();
    auto buffer = std::make_unique<uint8_t[]>(64);
    {
        AsyncRead read;
        ASSERT_TRUE(read.start(pipe, buffer.get(), 64));
    }
    {
        // The AsyncRead destructor cancelled the parked read, so nothing is left in held that
        // would point at the freed read.
        std::lock_guard guard(device_.lock);
        EXPECT_TRUE(device_.held.empty());
    }
    closeHandle(pipe);
}

TEST_F(DevicePortTest, CompletionFromAnotherThread) {
    const Handle pipe = openPipe();
    std::vector<uint8_t> buffer(64);
    AsyncRead read;
    ASSERT_TRUE(read.start(pipe, buffer.data(), 64));
    // result blocks until the other thread completes the read, which checks that completion and
    // waiting work across threads.
    std::thread completer([&] { device_.finishAll(1); });
    uint32_t transferred = 0;
    EXPECT_TRUE(read.result(&transferred));
    completer.join();
    EXPECT_EQ(transferred, 64u);
    closeHandle(pipe);
}

}  // namespace
}  // namespace kr4v::platform
