// The 16-bit correction of a whole run of samples gives, for every sample and
// every kind of reference pair, what the one-sample correction gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "imaging/reference_correction.h"

namespace kr4v::testing {
namespace {

TEST(ReferenceCorrection, ARunOfSamplesEqualsTheOneSampleCorrection) {
    struct References {
        const char* name;
        uint16_t white, black;
    };
    const References cases[] = {
        {"pass-through", 65535, 0}, {"typical", 60000, 2000},  {"narrow", 1001, 1000},
        {"equal", 30000, 30000},    {"equal at 0", 0, 0},       {"equal at full", 65535, 65535},
        {"reversed", 2000, 60000},  {"reversed wide", 0, 65535}, {"odd", 40961, 12345},
    };
    // Every raw sample once, stored low byte first behind one byte, so that
    // the samples do not start on an even address; 65536 is a multiple of 8,
    // so one sample less leaves a tail for the one-at-a-time end.
    std::vector<uint8_t> bytes(1 + 2 * 65536);
    for (uint32_t v = 0; v < 65536; ++v) {
        bytes[1 + 2 * v] = static_cast<uint8_t>(v);
        bytes[2 + 2 * v] = static_cast<uint8_t>(v >> 8);
    }
    for (const References& r : cases) {
        SCOPED_TRACE(r.name);
        // Per-position references alternate with the case's neighbours, so
        // lanes of one group see different references.
        std::vector<uint16_t> white(65536), black(65536);
        for (uint32_t i = 0; i < 65536; ++i) {
            const References& use = i % 3 == 0 ? r : cases[(i / 3) % std::size(cases)];
            white[i] = use.white;
            black[i] = use.black;
        }
        for (uint32_t count : {65536u, 65535u, 7u}) {
            std::vector<uint16_t> out(count);
            correctSamples16(bytes.data() + 1, white.data(), black.data(), out.data(), count);
            uint32_t differing = 0;
            for (uint32_t i = 0; i < count; ++i) {
                if (out[i] != correctSample16(static_cast<uint16_t>(i), white[i], black[i]) && differing++ < 5)
                    ADD_FAILURE() << "sample " << i << " white " << white[i] << " black " << black[i];
            }
            EXPECT_EQ(differing, 0u) << count << " samples";
        }
    }
}

}  // namespace
}  // namespace kr4v::testing
