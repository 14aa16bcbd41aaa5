#pragma once
// Rows handed from the scan loop to a thread of their own, which shapes and
// encodes them while the next rows are read: a page's wall time approaches
// the longer of scanning and encoding instead of their sum.
//
// The scan loop takes a free block, fills it with rows and submits it; the
// writer thread hands each row to the sink and gives the block back. Blocks
// are made as the scan gets ahead of the encoder, up to kMaxBlocks: memory
// stays bounded whatever the page's height.
//
// Thread-safe between one producing thread and the writer's own thread.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kr4v::tool {

class BackgroundWriter {
public:
    // Called on the writer thread for each row, in order; false stops the
    // writing (the rest of the rows are dropped).
    using RowSink = std::function<bool(const uint8_t* row)>;

    // About 32 MB at the scan loop's block size: room for the scan to end
    // and the carriage to park while the encoder finishes, and for the
    // scanner not to stall on a slow encoder, without holding a whole page.
    static constexpr size_t kMaxBlocks = 32;

    BackgroundWriter(size_t rowBytes, uint32_t rowsPerBlock, RowSink sink);
    // Stops the thread; rows not yet written are dropped.
    ~BackgroundWriter();
    BackgroundWriter(const BackgroundWriter&) = delete;
    BackgroundWriter& operator=(const BackgroundWriter&) = delete;

    // A free block of rowsPerBlock rows. Waits while all blocks are queued;
    // nullptr when the sink has failed or `giveUp` answers true.
    uint8_t* acquire(const std::function<bool()>& giveUp);
    // Queues the first `rows` rows of a block from acquire().
    void submit(uint8_t* block, uint32_t rows);
    // Waits until every queued row has gone to the sink and ends the
    // thread. True when the sink took them all.
    bool finish();
    bool failed() const;

private:
    struct Filled {
        size_t block;
        uint32_t rows;
    };
    void run();
    void stop(bool dropQueued);

    const size_t rowBytes_;
    const uint32_t rowsPerBlock_;
    RowSink sink_;
    std::vector<std::unique_ptr<uint8_t[]>> blocks_;

    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::vector<size_t> free_;
    std::deque<Filled> queued_;
    bool closing_ = false;
    bool dropQueued_ = false;
    bool failed_ = false;
    std::thread thread_;
};

}  // namespace kr4v::tool
