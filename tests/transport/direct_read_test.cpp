/*
 * Checks readDirect on a scripted device's pipe: a 5120-byte read with a 30000 ms limit returns 1
 * only when all 5120 bytes arrive. A short, failed or never completed transfer returns 0 and
 * reports the bytes that did arrive.
 */
#include "transport/direct_read.h"

#include <vector>

#include "support/scripted_device.h"
#include "transport/device_discovery.h"
#include "transport_fixture.h"

namespace kr4v::testing {
namespace {

using Outcome = ScriptedDevice::ReadOutcome;

class DirectReadTest : public TransportTest {};

TEST_F(DirectReadTest, OnlyAWholeTransferInTimeCounts) {
    struct Case {
        const char* name;
        ScriptedDevice::ReadOverride action;
        int32_t result;
        uint32_t transferred;
        uint64_t waitedMs;
    };
    const Case cases[] = {
        {"whole", {Outcome::Full, 0}, 1, 5120, 0},
        {"short", {Outcome::Short, 5000}, 0, 5000, 0},
        {"failed", {Outcome::Fail, 0}, 0, 0, 0},
        {"never completes", {Outcome::Hold, 0}, 0, 0, 30000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDevice device;
        std::vector<uint8_t> stream(6000);
        for (size_t i = 0; i < stream.size(); ++i) stream[i] = static_cast<uint8_t>(i * 7);
        device.setStream(stream);
        device.overrideRead(0, c.action);
        const platform::Handle pipe = openScannerPipe(transport, 4, 0, true);
        ASSERT_NE(pipe, platform::kInvalidHandle);

        std::vector<uint8_t> line(5120);
        // Preset to 99 so a failed read must be seen writing 0.
        uint32_t transferred = 99;
        const uint64_t before = fakeClock->nowMs();
        EXPECT_EQ(readDirect(pipe, line.data(), 5120, &transferred, 30000), c.result);
        EXPECT_EQ(transferred, c.transferred);
        // Only the held read uses up time, the whole 30000 ms limit, passed on the fake clock.
        EXPECT_EQ(fakeClock->nowMs() - before, c.waitedMs);
        EXPECT_EQ(device.heldReads(), 0u) << "no read outlives the call";
        // Exactly one read of the full length is issued, with no retry after a short or failed
        // one.
        EXPECT_EQ(device.readLengths(), std::vector<uint32_t>{5120});
        if (c.result == 1) {
            EXPECT_EQ(line, std::vector<uint8_t>(stream.begin(), stream.begin() + 5120));
        }
        closeScanner(pipe, 4);
    }
}

}  // namespace
}  // namespace kr4v::testing
