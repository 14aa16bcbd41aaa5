#pragma once
// One scan through the driver's exports, from SetParameters to StopScan and
// CarriageHome: rows are pulled from ReadScannedData in blocks, turned into
// SANE rows and handed out in whatever pieces sane_read asks for.
//
// Thread-bound, except that the cancel flag it watches may be set from any
// thread or a signal handler. One session at a time per process (the
// driver's progress callback carries no context).

#include <kr4vspi/kr4vspi.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "sane/row_converter.h"
#include "sane/sane_api.h"
#include "sane/scan_plan.h"

namespace kr4v::sane {

class ScanSession {
public:
    // Sets the driver up and starts the scan. On failure the scanner is
    // stopped and parked again and the status says why.
    static SANE_Status start(const ScanSettings& settings, const std::atomic<bool>& cancel,
                             std::unique_ptr<ScanSession>& session);
    ~ScanSession();
    ScanSession(const ScanSession&) = delete;
    ScanSession& operator=(const ScanSession&) = delete;

    const SANE_Parameters& parameters() const { return plan_.parameters; }
    // SANE_STATUS_GOOD with *length > 0 while image bytes remain; EOF after
    // the last row (the carriage is parked by then); CANCELLED once the
    // cancel flag was seen; IO_ERROR when the scanner failed.
    SANE_Status read(SANE_Byte* data, SANE_Int maxLength, SANE_Int* length);
    // Ends the scan now (StopScan, CarriageHome) if it still runs.
    void stop();
    bool running() const { return state_ == State::running; }

private:
    enum class State { running, done, cancelled, failed };

    ScanSession(const ScanPlan& plan, std::vector<uint16_t> gamma, const std::atomic<bool>& cancel);
    SANE_Status begin();
    // Reads and converts the next block of rows, or ends the scan (state_
    // says how) when the driver cannot deliver it.
    void fetchBlock();
    void finish(State state);
    static int32_t onProgress(uint32_t rowsInCall);

    ScanPlan plan_;
    std::vector<uint16_t> gamma_;  // the driver reads it until StopScan
    const std::atomic<bool>& cancel_;
    ParameterReport report_{};
    uint32_t rowBytes_ = 0;  // of a driver row
    std::optional<RowConverter> converter_;
    State state_ = State::running;
    bool started_ = false;
    uint32_t rowsDone_ = 0;
    std::vector<uint8_t> driverRows_;
    std::vector<uint8_t> outRows_;
    size_t outBegin_ = 0;  // next byte of outRows_ to hand out
    size_t outEnd_ = 0;
};

}  // namespace kr4v::sane
