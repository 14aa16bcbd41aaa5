/*
 * A writer thread drains filled row blocks into the sink while the producer fills others. acquire
 * hands out a free block, growing the pool up to kMaxBlocks. submit queues the block by its index,
 * and run writes the block's rows and returns it to free_. lock_ guards free_, queued_ and the
 * flags, and changed_ wakes both sides. After a sink failure, blocks still cycle back to free_ but
 * their rows are not written.
 */
#include "background_writer.h"

#include <chrono>

namespace kr4v::tool {

namespace {
// Every wait ends after this long to look at its conditions again.
constexpr std::chrono::milliseconds kWaitSlice{100};
}  // namespace

BackgroundWriter::BackgroundWriter(size_t rowBytes, uint32_t rowsPerBlock, RowSink sink)
    : rowBytes_(rowBytes), rowsPerBlock_(rowsPerBlock), sink_(std::move(sink)) {
    blocks_.reserve(kMaxBlocks);
    thread_ = std::thread(&BackgroundWriter::run, this);
}

BackgroundWriter::~BackgroundWriter() { stop(true); }

uint8_t* BackgroundWriter::acquire(const std::function<bool()>& giveUp) {
    std::unique_lock guard(lock_);
    if (free_.empty() && !failed_ && blocks_.size() < kMaxBlocks) {
        // Only this thread adds blocks; the writer reads blocks_ under the
        // lock or by an index it was handed under the lock.
        blocks_.push_back(std::make_unique<uint8_t[]>(rowBytes_ * rowsPerBlock_));
        free_.push_back(blocks_.size() - 1);
    }
    while (free_.empty() && !failed_) {
        if (giveUp()) return nullptr;
        // The timed wait lets giveUp be asked again even when no block comes back.
        changed_.wait_for(guard, kWaitSlice);
    }
    if (failed_) return nullptr;
    const size_t block = free_.back();
    free_.pop_back();
    return blocks_[block].get();
}

void BackgroundWriter::submit(uint8_t* block, uint32_t rows) {
    size_t index = 0;
    while (index < blocks_.size() && blocks_[index].get() != block) ++index;
    // A pointer that is not one of this writer's blocks is ignored.
    if (index == blocks_.size()) return;
    {
        std::lock_guard guard(lock_);
        queued_.push_back({index, rows});
    }
    changed_.notify_all();
}

bool BackgroundWriter::finish() {
    stop(false);
    std::lock_guard guard(lock_);
    return !failed_;
}

bool BackgroundWriter::failed() const {
    std::lock_guard guard(lock_);
    return failed_;
}

void BackgroundWriter::stop(bool dropQueued) {
    {
        std::lock_guard guard(lock_);
        closing_ = true;
        // Sticky: once the destructor asks to drop the queue, a later finish cannot undo it.
        dropQueued_ = dropQueued_ || dropQueued;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void BackgroundWriter::run() {
    std::unique_lock guard(lock_);
    for (;;) {
        while (queued_.empty() && !closing_) changed_.wait_for(guard, kWaitSlice);
        // A closing writer returns once the queue is empty, so finish sees every submitted block
        // written first; with dropping set, it returns at once.
        if (queued_.empty() || dropQueued_) return;
        const Filled filled = queued_.front();
        queued_.pop_front();
        const bool write = !failed_;
        const uint8_t* rows = blocks_[filled.block].get();
        // The sink runs without the lock, so the producer can acquire and submit meanwhile.
        guard.unlock();
        bool ok = true;
        for (uint32_t row = 0; write && ok && row < filled.rows; ++row) ok = sink_(rows + row * rowBytes_);
        guard.lock();
        failed_ = failed_ || !ok;
        free_.push_back(filled.block);
        changed_.notify_all();
    }
}

}  // namespace kr4v::tool
