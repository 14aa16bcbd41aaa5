#pragma once
// Common ground of the transport tests: the transport's own fields and a read
// ring, and the fake clock.

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "support/fake_clock.h"
#include "platform/device_port.h"
#include "transport/read_ring.h"
#include "transport/transport_fields.h"

namespace kr4v::testing {

class TransportTest : public ::testing::Test {
protected:
    kr4v::testing::ScopedFakeClock fakeClock;
    TransportFields transport;
    ReadRing ring;
};

}  // namespace kr4v::testing
