// The routines that repeat: the ready poll and the start-data request (both
// bounded at 30 s of library time), and the stop block with its pause.

#include <gtest/gtest.h>

#include <atomic>

#include "support/command_port_on.h"
#include "command_fixture.h"
#include "commands/command_set.h"
#include "platform/clock.h"
#include "support/fake_clock.h"

namespace kr4v::testing {
namespace {

// An answer frame whose state byte (byte 3) is `state`.
std::vector<uint8_t> stateAnswer(uint8_t state, uint8_t status = 0) { return {status, 0, 0, state}; }

// Each case queues the answers the scripted device hands back in order, and the fake clock shows
// how long the poll waited between them. States 1 and 3 keep it polling and state 2 ends it, and a
// nonzero status byte with state 0 still counts as ready. For "busy 3, busy 1, ready" that gives
// three polls and 200 ms.
TEST_F(CommandFixture, ReadyPollRepeatsEvery100msWhileBusy) {
    struct Case {
        const char* name;
        std::vector<std::vector<uint8_t>> answers;
        std::size_t polls;
    };
    const Case cases[] = {
        {"ready at once", {stateAnswer(0)}, 1},
        {"busy 3, busy 1, ready", {stateAnswer(3), stateAnswer(1), stateAnswer(0)}, 3},
        {"state 2 is not busy", {stateAnswer(2)}, 1},
        {"status byte is not examined", {stateAnswer(0, 2)}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kr4v::testing::ScopedFakeClock clock;
        // Calls left over from the previous case are dropped here, or framesWritten would count
        // them as polls of this case.
        device.clearControlCalls();
        for (const auto& a : c.answers) device.queueAnswer(a);
        const uint64_t start = platform::nowMs();
        EXPECT_EQ(waitUntilReady(handle), 1);
        // The first poll goes out at once and each later one follows a 100 ms pause, so the wait
        // is 100 × (polls − 1): 0 ms for one poll, 200 ms for three.
        EXPECT_EQ(platform::nowMs() - start, 100 * (c.polls - 1));
        const auto frames = framesWritten();
        ASSERT_EQ(frames.size(), c.polls);
        // Every poll writes the same request, 0x17 then 1, padded with zeros to 64 bytes.
        for (const auto& f : frames) EXPECT_EQ(f, frameOf({0x17, 1}));
    }
}

// Every answer reports state 1, so the poll never sees ready and must return 0. It may stop no
// earlier than kReadyGiveUpMs and no later than one poll interval past it.
TEST_F(CommandFixture, ReadyPollGivesUpOnAScannerThatStaysBusy) {
    kr4v::testing::ScopedFakeClock clock;
    device.setResponder([](const ScriptedDevice::ControlCall&, ScriptedDevice::Frame& f) {
        f[3] = 1;
        return true;
    });
    const uint64_t start = platform::nowMs();
    EXPECT_EQ(waitUntilReady(handle), 0);
    const uint64_t waited = platform::nowMs() - start;
    EXPECT_GE(waited, kReadyGiveUpMs);
    EXPECT_LT(waited, kReadyGiveUpMs + kReadyPollMs);
}

TEST_F(CommandFixture, ReadyPollEndsWhenTheExchangeFails) {
    kr4v::testing::ScopedFakeClock clock;
    device.queueAnswer(stateAnswer(1));
    device.failControlCall(3);  // the read of the second poll
    EXPECT_EQ(waitUntilReady(handle), 0);
    // Two frames went out: the first poll got the queued busy answer, and the second poll's write
    // was recorded before its read failed. No third poll followed the failure.
    EXPECT_EQ(framesWritten().size(), 2u);
}

TEST_F(CommandFixture, StartDataRepeatsUntilAcceptedWithoutMessages) {
    kr4v::testing::ScopedFakeClock clock;
    // Two queued refusals come ahead of the device's accepting answers, so the request is sent
    // three times before it is accepted.
    device.queueStatus(2, 2);
    int owner = 0;
    EXPECT_EQ(startDataCommand(commandPortOn(handle, 0, &owner)), 1);
    const auto frames = framesWritten();
    ASSERT_EQ(frames.size(), 3u);
    for (const auto& f : frames) EXPECT_EQ(f, frameOf({0x35, 1}));
    // An owner is passed, yet refusals that are retried post no message box.
    EXPECT_TRUE(messages.empty());
}

// Every answer carries status 2, so each request is refused. The call gives up with 0 at or just
// after kStartDataGiveUpMs and still posts nothing.
TEST_F(CommandFixture, StartDataGivesUpOnAScannerThatKeepsRefusing) {
    kr4v::testing::ScopedFakeClock clock;
    device.setResponder([](const ScriptedDevice::ControlCall&, ScriptedDevice::Frame& f) {
        f[0] = 2;
        return true;
    });
    const uint64_t start = platform::nowMs();
    EXPECT_EQ(startDataCommand(commandPortOn(handle)), 0);
    const uint64_t waited = platform::nowMs() - start;
    EXPECT_GE(waited, kStartDataGiveUpMs);
    EXPECT_LT(waited, kStartDataGiveUpMs + 100);
    EXPECT_TRUE(messages.empty());
}

TEST_F(CommandFixture, StartDataGivesUpWhenTheScannerIsGone) {
    kr4v::testing::ScopedFakeClock clock;
    // With every command write failing, the request ends with 0 and is not repeated.
    device.failControlCode(kCommandWrite);
    EXPECT_EQ(startDataCommand(commandPortOn(handle)), 0);
}

// A scan stopped while its scanner refuses ends the request after that
// refusal, not 30 s later.
TEST_F(CommandFixture, StartDataStopsAskingOnceItsScanIsStopped) {
    kr4v::testing::ScopedFakeClock clock;
    // The stop flag is an atomic because it is handed to startDataCommand by pointer and set from
    // inside the device's responder.
    std::atomic<int32_t> stop{0};
    int refusals = 0;
    device.setResponder([&](const ScriptedDevice::ControlCall&, ScriptedDevice::Frame& f) {
        f[0] = 2;
        // The third refusal sets the flag during its own exchange, so startDataCommand sees it
        // before sending a fourth request.
        if (++refusals == 3) stop.store(1);
        return true;
    });
    const uint64_t start = platform::nowMs();
    EXPECT_EQ(startDataCommand(commandPortOn(handle), &stop), 0);
    // Stopping ends the call in under 100 ms of fake time, far short of the give-up limit.
    EXPECT_LT(platform::nowMs() - start, 100u);
    EXPECT_EQ(refusals, 3);
}

// Only a refusal is asked again: a request the scanner may have taken (its
// answer lost) or never received ends the request at the first attempt.
TEST_F(CommandFixture, StartDataEndsAtTheFirstExchangeWithoutAnswer) {
    // Both a failed read, where the request was sent but no answer came back, and a failed write
    // end the call at once with no wait.
    for (uint32_t failing : {kCommandRead, kCommandWrite}) {
        SCOPED_TRACE(failing);
        kr4v::testing::ScopedFakeClock clock;
        device.clearControlCalls();
        device.failControlCode(failing);
        const uint64_t start = platform::nowMs();
        EXPECT_EQ(startDataCommand(commandPortOn(handle)), 0);
        EXPECT_EQ(platform::nowMs() - start, 0u);
        const auto frames = framesWritten();
        // The device records a control call's input even when it fails that call, so one frame
        // shows up in both cases.
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0], frameOf({0x35, 1}));
    }
}

// sendStopBlock first waits 100 ms, then writes a single 64-byte block on kBlockWrite made of
// eight 8-byte entries, each 0x41 and 1 followed by six zeros.
TEST_F(CommandFixture, StopBlockPausesThenSendsEightStopEntries) {
    kr4v::testing::ScopedFakeClock clock;
    const uint64_t start = platform::nowMs();
    EXPECT_EQ(sendStopBlock(handle), 1);
    EXPECT_EQ(platform::nowMs() - start, 100u);
    std::vector<uint8_t> block;
    for (int i = 0; i < 8; ++i) block.insert(block.end(), {0x41, 1, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(onlyFrame(kBlockWrite), block);

    // When the block write fails, sendStopBlock returns 0.
    device.failControlCode(kBlockWrite);
    EXPECT_EQ(sendStopBlock(handle), 0);
}

}  // namespace
}  // namespace kr4v::testing
