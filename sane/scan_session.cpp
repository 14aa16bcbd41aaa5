/*
 * Runs one scan through the driver's exports. start plans the scan, refuses a window smaller than
 * a pixel, and calls begin. begin sends SetParameters with the gamma table, checks the driver's
 * report against the plan, builds the RowConverter and calls StartScan. read hands out converted
 * bytes from outRows_ and calls fetchBlock for the next block once the buffer is drained. finish
 * and stop set the end state and, once started_ is set, call StopScan and CarriageHome a single
 * time.
 */
#include "sane/scan_session.h"

#include <algorithm>
#include <cstring>

#include "sane/debug_log.h"

namespace kr4v::sane {

namespace {

// Rows are asked of the driver in blocks of about this size, and never more
// than it reports progress for in one call, so a cancel lands within a block.
constexpr uint32_t kBlockBytes = 1u << 20;
// Caps the block at 100 rows even when far more rows would fit in 1 MiB.
constexpr uint32_t kMaxBlockRows = 100;
// The colour order value asked of ReadScannedData.
constexpr uint16_t kColourOrderRgb = 0;

// The cancel flag of the running session, for the driver's progress
// callback (which has no context argument).
std::atomic<const std::atomic<bool>*> activeCancel{nullptr};

}  // namespace

// Only a reference to cancel is kept, so the flag's owner must outlive the session.
ScanSession::ScanSession(const ScanPlan& plan, std::vector<uint16_t> gamma, const std::atomic<bool>& cancel)
    : plan_(plan), gamma_(std::move(gamma)), cancel_(cancel) {}

// A session destroyed mid-scan still stops the scanner and parks the carriage through stop.
ScanSession::~ScanSession() { stop(); }

SANE_Status ScanSession::start(const ScanSettings& settings, const std::atomic<bool>& cancel,
                               std::unique_ptr<ScanSession>& session) {
    const ScanPlan plan = planScan(settings);
    if (plan.empty()) {
        debugPrint(kDebugError, "the scan area is smaller than one pixel");
        return SANE_STATUS_INVAL;
    }
    // The unique_ptr owns the session before begin runs. On failure, reset destroys it, and its
    // destructor stops a scan that begin had already started.
    session.reset(new ScanSession(plan, gammaTableFor(settings, plan), cancel));
    const SANE_Status status = session->begin();
    if (status != SANE_STATUS_GOOD) session.reset();
    return status;
}

SANE_Status ScanSession::begin() {
    ScanParameters request = plan_.request;
    // The pointer points into gamma_, which lives as long as the session and therefore until
    // StopScan.
    request.gammaTable = gamma_.empty() ? nullptr : gamma_.data();
    debugPrint(kDebugInfo, "SetParameters: window %u,%u-%u,%u, %u dpi, mode %u, light source %u", request.left,
               request.top, request.right, request.bottom, request.resolution, request.scanMode,
               request.lightSource);
    const int32_t result = SetParameters(&request);
    // The driver can refuse in two ways, through its status field or through its return value, and
    // either counts as refusal.
    if (request.status == statusNoScanner || result != 1) {
        debugPrint(kDebugError, "the scanner did not take the scan parameters (status %u)", request.status);
        return SANE_STATUS_IO_ERROR;
    }
    GetParameters(&report_);
    // The record is packed; its fields are read into aligned copies.
    rowBytes_ = report_.rowBytes;
    const auto channels = static_cast<uint32_t>(channelsOf(plan_.kind));
    // Line art gives 8 pixels per byte. Otherwise the row width is bytes divided by channels times
    // bytes per sample; for example, 7650 bytes of 8-bit colour is 2550 pixels.
    const uint32_t driverRowPixels = plan_.kind == PixelKind::lineArt
                                         ? rowBytes_ * 8
                                         : rowBytes_ / (channels * static_cast<uint32_t>(plan_.depth / 8));
    // The driver's answer must match the plan, because the front end may already have read the
    // parameters from planScan. A row wider than planned is accepted, but a narrower one is not.
    if (report_.xResolution != plan_.xDpi || report_.yResolution != plan_.yDpi ||
        report_.outputLines != static_cast<uint32_t>(plan_.parameters.lines) || driverRowPixels < plan_.driverPixels) {
        debugPrint(kDebugError, "the driver answers %u x %u dpi, %u rows of %u bytes; expected %u x %u dpi, %d rows",
                   report_.xResolution, report_.yResolution, report_.outputLines, report_.rowBytes, plan_.xDpi,
                   plan_.yDpi, plan_.parameters.lines);
        return SANE_STATUS_IO_ERROR;
    }
    // The converter is built from the driver's actual row width, which may include padding beyond
    // driverPixels.
    converter_.emplace(RowLayout{plan_.kind, plan_.depth, rowBytes_, plan_.driverPixels, plan_.widen});

    StartScanRecord record{};
    record.progressCallback = &ScanSession::onProgress;
    // The reader may run even when the start failed, so from here on the
    // scan is stopped whatever StartScan answers.
    started_ = true;
    debugPrint(kDebugInfo, "StartScan (calibration and shading)");
    if (StartScan(&record) != 1) {
        debugPrint(kDebugError, "the scanner could not be calibrated or started");
        finish(State::failed);
        return SANE_STATUS_IO_ERROR;
    }
    // For example, 7650-byte rows give 1048576 / 7650 = 137 rows, clamped to 100. A row over 1 MiB
    // gives 0, raised to 1. The max with 1 keeps a zero row width from dividing by zero.
    const uint32_t rows = std::clamp<uint32_t>(kBlockBytes / std::max<uint32_t>(rowBytes_, 1), 1, kMaxBlockRows);
    driverRows_.resize(size_t{rows} * rowBytes_);
    outRows_.resize(size_t{rows} * converter_->outRowBytes());
    return SANE_STATUS_GOOD;
}

int32_t ScanSession::onProgress(uint32_t) {
    const std::atomic<bool>* cancel = activeCancel.load(std::memory_order_acquire);
    // Returns 0, asking the driver to stop, only while a read is in progress and its flag is set.
    // Otherwise it returns 1.
    return cancel != nullptr && cancel->load(std::memory_order_acquire) ? 0 : 1;
}

void ScanSession::fetchBlock() {
    const uint32_t lines = static_cast<uint32_t>(plan_.parameters.lines);
    // The block size is recovered from the buffer that begin sized.
    const uint32_t blockRows = static_cast<uint32_t>(driverRows_.size() / rowBytes_);
    ReadDataRecord record{};
    record.colourOrder = kColourOrderRgb;
    // The last block asks only for the rows still missing. The value fits in uint16_t because a
    // block is at most 100 rows.
    record.rowsWanted = static_cast<uint16_t>(std::min(blockRows, lines - rowsDone_));
    record.buffer = driverRows_.data();
    // activeCancel is set only around the call, so the callback sees this session's flag and
    // nothing outside a read.
    activeCancel.store(&cancel_, std::memory_order_release);
    const int32_t result = ReadScannedData(&record);
    activeCancel.store(nullptr, std::memory_order_release);
    // Cancellation is tested before errors, so a block cut short by a cancel reports CANCELLED
    // rather than IO_ERROR.
    if (record.status == statusCancelled || cancel_.load(std::memory_order_acquire)) {
        finish(State::cancelled);
        return;
    }
    // A block with fewer rows than asked counts as a failure.
    if (result != 1 || record.status != statusOk || record.rowsDelivered != record.rowsWanted) {
        debugPrint(kDebugError, "the scan failed after %u of %u rows (status %u)", rowsDone_ + record.rowsDelivered,
                   lines, record.status);
        finish(State::failed);
        return;
    }
    const size_t outRowBytes = converter_->outRowBytes();
    for (uint16_t row = 0; row < record.rowsDelivered; ++row) {
        // Each driver row is converted into its own slot of outRows_ at the output row width.
        converter_->convert(std::span<const uint8_t>(driverRows_).subspan(size_t{row} * rowBytes_, rowBytes_),
                            std::span<uint8_t>(outRows_).subspan(row * outRowBytes, outRowBytes));
    }
    rowsDone_ += record.rowsDelivered;
    // The new block replaces the old one, whose bytes were all handed out before this call.
    outBegin_ = 0;
    outEnd_ = record.rowsDelivered * outRowBytes;
}

SANE_Status ScanSession::read(SANE_Byte* data, SANE_Int maxLength, SANE_Int* length) {
    *length = 0;
    // The flag is checked on every read, so a cancel ends the scan even while converted bytes
    // remain buffered.
    if (state_ == State::running && cancel_.load(std::memory_order_acquire)) finish(State::cancelled);
    if (state_ == State::running && outBegin_ == outEnd_) {
        // EOF is reached only with the buffer drained and every row delivered. finish(done) has
        // parked the carriage by the time EOF is returned.
        if (rowsDone_ == static_cast<uint32_t>(plan_.parameters.lines)) {
            finish(State::done);
        } else {
            fetchBlock();
        }
    }
    switch (state_) {
        case State::running: break;
        case State::done: return SANE_STATUS_EOF;
        case State::cancelled: return SANE_STATUS_CANCELLED;
        case State::failed: return SANE_STATUS_IO_ERROR;
    }
    // At most maxLength bytes are copied, and a negative maxLength copies nothing. The rest of the
    // block waits for later reads.
    const size_t count = std::min(outEnd_ - outBegin_, static_cast<size_t>(std::max(maxLength, 0)));
    std::memcpy(data, outRows_.data() + outBegin_, count);
    outBegin_ += count;
    *length = static_cast<SANE_Int>(count);
    return SANE_STATUS_GOOD;
}

void ScanSession::finish(State state) {
    // The state is set before stop, so stop's own cancelled marking applies only to a scan that
    // was still running.
    state_ = state;
    stop();
}

void ScanSession::stop() {
    // Stopping a running scan from outside counts as a cancel, so a later read returns CANCELLED.
    if (state_ == State::running) state_ = State::cancelled;
    // started_ is set only in begin and cleared here, so StopScan and CarriageHome run once and
    // never before StartScan was tried.
    if (!started_) return;
    started_ = false;
    debugPrint(kDebugInfo, "StopScan and CarriageHome");
    StatusRecord stopRecord{};
    StopScan(&stopRecord);
    StatusRecord homeRecord{};
    CarriageHome(&homeRecord);
}

}  // namespace kr4v::sane
