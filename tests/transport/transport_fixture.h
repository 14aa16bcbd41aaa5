#pragma once
// Common ground of the transport tests: the transport's own fields and a read
// ring, the fake clock, and the port counters seen relative to the start of a
// test.

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "support/fake_clock.h"
#include "platform/device_port.h"
#include "transport/read_ring.h"
#include "transport/transport_fields.h"

namespace kr4v::testing {

class TransportTest : public ::testing::Test {
protected:

    // Port operations made since the test began.
    platform::PortCounters portDelta() const {
        const platform::PortCounters now = platform::portCounters();
        return {now.enumerations - start_.enumerations, now.opens - start_.opens,
                now.closes - start_.closes, now.controls - start_.controls,
                now.readsSubmitted - start_.readsSubmitted};
    }
    void restartPortDelta() { start_ = platform::portCounters(); }

    kr4v::testing::ScopedFakeClock fakeClock;
    TransportFields transport;
    ReadRing ring;

private:
    platform::PortCounters start_ = platform::portCounters();
};

}  // namespace kr4v::testing
