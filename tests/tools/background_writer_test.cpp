// The writer thread: rows reach the sink in order; a failing sink stops
// the hand-off; a wait for a free block gives up when asked.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "background_writer.h"

namespace kr4v::tool {
namespace {

constexpr size_t kRowBytes = 4;
constexpr uint32_t kRowsPerBlock = 3;

// Fills a block with rows numbered from `first`.
void fill(uint8_t* block, uint32_t first, uint32_t rows) {
    for (uint32_t r = 0; r < rows; ++r) {
        const uint32_t value = first + r;
        std::memcpy(block + r * kRowBytes, &value, kRowBytes);
    }
}

TEST(BackgroundWriter, RowsReachTheSinkInOrder) {
    std::vector<uint32_t> seen;  // touched by the writer thread only until finish()
    BackgroundWriter writer(kRowBytes, kRowsPerBlock, [&](const uint8_t* row) {
        uint32_t value = 0;
        std::memcpy(&value, row, kRowBytes);
        seen.push_back(value);
        return true;
    });
    uint32_t next = 0;
    for (int block = 0; block < 50; ++block) {
        uint8_t* rows = writer.acquire([] { return false; });
        ASSERT_NE(rows, nullptr);
        const uint32_t count = block % 2 == 0 ? kRowsPerBlock : 1;
        fill(rows, next, count);
        writer.submit(rows, count);
        next += count;
    }
    ASSERT_TRUE(writer.finish());
    ASSERT_EQ(seen.size(), next);
    for (uint32_t i = 0; i < next; ++i) EXPECT_EQ(seen[i], i);
}

TEST(BackgroundWriter, AFailingSinkEndsTheHandOff) {
    std::atomic<int> calls{0};
    BackgroundWriter writer(kRowBytes, kRowsPerBlock, [&](const uint8_t*) { return ++calls < 2; });
    uint8_t* block = nullptr;
    int submitted = 0;
    // Blocks are taken until the failure shows; it must show within a few.
    while ((block = writer.acquire([] { return false; })) != nullptr && submitted < 1000) {
        fill(block, 0, kRowsPerBlock);
        writer.submit(block, kRowsPerBlock);
        ++submitted;
    }
    EXPECT_EQ(block, nullptr);
    EXPECT_TRUE(writer.failed());
    EXPECT_FALSE(writer.finish());
    EXPECT_EQ(calls.load(), 2) << "no row after the failure";
}

TEST(BackgroundWriter, AWaitForAFreeBlockGivesUpWhenAsked) {
    std::atomic<bool> release{false};
    BackgroundWriter writer(kRowBytes, kRowsPerBlock, [&](const uint8_t*) {
        while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return true;
    });
    // The sink holds the first block; the others queue up behind it.
    uint8_t* block = nullptr;
    int taken = 0;
    std::atomic<bool> giveUp{false};
    std::thread asker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        giveUp.store(true);
    });
    while ((block = writer.acquire([&] { return giveUp.load(); })) != nullptr) {
        writer.submit(block, 1);
        ++taken;
    }
    asker.join();
    EXPECT_EQ(taken, static_cast<int>(BackgroundWriter::kMaxBlocks)) << "every block was handed out before the wait";
    release.store(true);
    EXPECT_TRUE(writer.finish());
}

}  // namespace
}  // namespace kr4v::tool
