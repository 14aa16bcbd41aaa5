// StopScan and a reader thread stuck in a bulk read: the read is cancelled
// before the wait, so the reader ends at once, and a reader that cannot be
// ended keeps its own scan session (store, slots, ring) instead of writing
// into freed memory.
#include <atomic>
#include <chrono>
#include <thread>

#include "interface/interface_fixture.h"
#include "interface/scan_buffers.h"
#include "transport/read_ring.h"

namespace kr4v::testing {
namespace {

std::atomic<bool> ignoreCancel{false};
std::atomic<bool> readerFinished{false};

// A reader blocked in one bulk read that ignores the stop flag: only the
// read's end lets it go (or, with ignoreCancel, a word from the test).
void stuckReader(ScanSession& session) {
    auto& slot = session.readRing.ringSlots.front();
    slot->read.start(session.controlHandle, slot->buffer.get(), 64);
    while (slot->read.inFlight() || ignoreCancel) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    readerFinished = true;
}

class ReaderControlTest : public InterfaceTest {
protected:
    void SetUp() override {
        ignoreCancel = false;
        readerFinished = false;
        device = &attachScanner(answers);
        device->setStream(std::vector<uint8_t>(4096, 1));
        device->overrideRead(0, {ScriptedDevice::ReadOutcome::Hold, 0});
        const std::string pipe = device->path() + "\\PIPE00";
        defaultState().controlHandle = platform::openPath(pipe.c_str(), true);
        ASSERT_NE(defaultState().controlHandle, platform::kInvalidHandle);
        ScanSession* session = prepareScanSession(defaultState());
        ASSERT_NE(session, nullptr);
        session->controlHandle = defaultState().controlHandle;
        auto slot = std::make_unique<RingSlot>();
        slot->buffer.reset(new uint8_t[64]);
        session->readRing.ringSlots.push_back(std::move(slot));
    }
    bool startReader() {
        return defaultState().readerThread.start(defaultState().session, &stuckReader);
    }
    void TearDown() override {
        ignoreCancel = false;
        while (!readerFinished) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ScannerAnswers answers;
    ScriptedDevice* device = nullptr;
};

TEST_F(ReaderControlTest, StopCancelsTheReadTheReaderIsStuckIn) {
    ASSERT_TRUE(startReader());
    while (device->heldReads() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const uint64_t before = platform::nowMs();
    StatusRecord stop{0xEEEE};
    StopScan(&stop);
    // The read is cancelled first, not after a wait for the reader.
    EXPECT_LT(platform::nowMs() - before, kReaderEndWaitMs);
    EXPECT_EQ(+stop.status, statusOk);
    EXPECT_TRUE(readerFinished);
    EXPECT_EQ(device->cancelledReads(), 1u);
    EXPECT_FALSE(defaultState().readerThread.started());
    EXPECT_EQ(defaultState().session, nullptr);
}

TEST_F(ReaderControlTest, AReaderThatCannotBeEndedKeepsItsStore) {
    ignoreCancel = true;
    std::weak_ptr<ScanSession> store = defaultState().session;
    ASSERT_TRUE(startReader());
    while (device->heldReads() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    StatusRecord stop{0xEEEE};
    StopScan(&stop);
    EXPECT_FALSE(readerFinished);
    EXPECT_FALSE(defaultState().readerThread.started());  // let go, not joined
    EXPECT_EQ(defaultState().session, nullptr);            // the scan's hold is gone ...
    EXPECT_FALSE(store.expired());                       // ... the reader's is not
    ignoreCancel = false;
    while (!readerFinished) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The store goes once the reader has let go of it.
    for (int i = 0; i < 1000 && !store.expired(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(store.expired());
}

}  // namespace
}  // namespace kr4v::testing
