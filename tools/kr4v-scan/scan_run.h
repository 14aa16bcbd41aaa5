#pragma once
// One scan through the driver: StartScan, ReadScannedData in blocks handed
// to a writer thread that shapes and encodes the rows, and StopScan plus
// CarriageHome whatever happens once the scan has started.

#include <kr4vspi/kr4vspi.h>

#include <cstdint>

#include "image_writer.h"
#include "progress_bar.h"
#include "row_shaper.h"

namespace kr4v::tool {

enum class ScanOutcome { done, startFailed, scanFailed, cancelled, writeFailed };

// Thread-bound; one scan at a time per process (the driver's progress
// callback carries no context, so it reaches the running scan through a
// process-wide pointer).
class ScanRun {
public:
    // `writer` has begun its file for fileSpecOf(shape).
    ScanRun(const ParameterReport& report, const RowShape& shape, ImageWriter& writer, ProgressBar& progress);
    ~ScanRun();
    ScanRun(const ScanRun&) = delete;
    ScanRun& operator=(const ScanRun&) = delete;

    // Runs the scan to its end; rowsDelivered() tells how far it got.
    ScanOutcome run();
    uint32_t rowsDelivered() const { return rowsDone_; }
    // Rows asked of the driver per ReadScannedData call.
    static uint16_t rowsPerBlock(uint32_t rowBytes);

private:
    bool start();
    ScanOutcome readAll();
    void stop();
    static int32_t onProgress(uint32_t rowsInCall);

    const ParameterReport report_;
    const RowShape shape_;
    ImageWriter& writer_;
    ProgressBar& progress_;
    bool started_ = false;
    uint32_t rowsDone_ = 0;
};

}  // namespace kr4v::tool
