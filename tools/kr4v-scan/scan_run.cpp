#include "scan_run.h"

#include <algorithm>

#include "background_writer.h"
#include "interrupt_guard.h"

namespace kr4v::tool {

namespace {

// Rows are pulled in blocks of about this size, and never more rows than
// the driver reports progress for in one call, so a cancel lands within a
// block.
constexpr uint32_t kBlockBytes = 1u << 20;
constexpr uint32_t kMaxRowsPerBlock = 100;
constexpr uint16_t kColourOrderRgb = 0;

ScanRun* activeRun = nullptr;

}  // namespace

ScanRun::ScanRun(const ParameterReport& report, const RowShape& shape, ImageWriter& writer, ProgressBar& progress)
    : report_(report), shape_(shape), writer_(writer), progress_(progress) {}

ScanRun::~ScanRun() { stop(); }

uint16_t ScanRun::rowsPerBlock(uint32_t rowBytes) {
    const uint32_t rows = rowBytes == 0 ? kMaxRowsPerBlock : kBlockBytes / rowBytes;
    return static_cast<uint16_t>(std::clamp<uint32_t>(rows, 1, kMaxRowsPerBlock));
}

ScanOutcome ScanRun::run() {
    // A signal while the scanner was being opened: do not start calibrating.
    if (InterruptGuard::requested()) return ScanOutcome::cancelled;
    progress_.status("calibrating the scanner...");
    const bool started = start();
    // A signal during calibration is acted on as soon as StartScan returns.
    if (InterruptGuard::requested()) return ScanOutcome::cancelled;
    if (!started) return ScanOutcome::startFailed;
    progress_.update(0);
    const ScanOutcome outcome = readAll();
    stop();
    return outcome;
}

int32_t ScanRun::onProgress(uint32_t rowsInCall) {
    if (InterruptGuard::requested()) return 0;
    if (activeRun != nullptr) activeRun->progress_.update(activeRun->rowsDone_ + rowsInCall);
    return 1;
}

bool ScanRun::start() {
    StartScanRecord record{};
    record.progressCallback = &ScanRun::onProgress;
    activeRun = this;
    // The reader may be running even when the start command failed, so the
    // scan is stopped whatever StartScan answers.
    started_ = true;
    return StartScan(&record) == 1;
}

ScanOutcome ScanRun::readAll() {
    const uint16_t blockRows = rowsPerBlock(report_.rowBytes);
    RowShaper shaper(shape_);
    BackgroundWriter background(report_.rowBytes, blockRows,
                                [&](const uint8_t* row) { return writer_.writeRow(shaper.shape(row)); });
    const auto interrupted = [] { return InterruptGuard::requested(); };
    while (rowsDone_ < report_.outputLines) {
        if (InterruptGuard::requested()) return ScanOutcome::cancelled;
        uint8_t* block = background.acquire(interrupted);
        if (block == nullptr) return InterruptGuard::requested() ? ScanOutcome::cancelled : ScanOutcome::writeFailed;
        ReadDataRecord record{};
        record.colourOrder = kColourOrderRgb;
        record.rowsWanted = static_cast<uint16_t>(std::min<uint32_t>(blockRows, report_.outputLines - rowsDone_));
        record.buffer = block;
        const int32_t result = ReadScannedData(&record);
        if (record.status == statusCancelled) return ScanOutcome::cancelled;
        if (result != 1 || record.status != statusOk || record.rowsDelivered != record.rowsWanted) {
            return ScanOutcome::scanFailed;
        }
        background.submit(block, record.rowsDelivered);
        rowsDone_ += record.rowsDelivered;
        progress_.update(rowsDone_);
    }
    // The carriage parks while the last rows are encoded.
    stop();
    if (!background.finish()) return ScanOutcome::writeFailed;
    return InterruptGuard::requested() ? ScanOutcome::cancelled : ScanOutcome::done;
}

void ScanRun::stop() {
    if (activeRun == this) activeRun = nullptr;
    if (!started_) return;
    started_ = false;
    StatusRecord stopRecord{};
    StopScan(&stopRecord);
    StatusRecord homeRecord{};
    CarriageHome(&homeRecord);
}

}  // namespace kr4v::tool
