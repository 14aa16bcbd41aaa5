// ReadScannedData: rows for the caller, one RowConverter call per row, with
// progress reports every 100 rows.
#include "interface/scan_control.h"
#include "interface/scanner_state.h"

namespace kr4v {

namespace {

constexpr uint32_t kProgressEvery = 100;

void setColourOrder(uint16_t order) {
    auto& s = scannerState;
    const bool reversed = order != 0;
    s.channelPosRed = reversed ? 2 : 0;
    s.channelPosGreen = 1;
    s.channelPosBlue = reversed ? 0 : 2;
}

}  // namespace

int32_t readScannedData(ReadDataRecord& record) {
    auto& s = scannerState;
    record.status = statusOk;
    setColourOrder(record.colourOrder);
    record.rowsDelivered = 0;
    if (s.scanFailed.load() != 0) {
        record.status = statusScanEnded;
        return 0;
    }
    for (uint32_t i = 0; i < record.rowsWanted; ++i) {
        // No converter (no valid parameters) or no buffer delivers no row.
        if (!s.rowConverter || !record.buffer || s.rowConverter(record.buffer + size_t{i} * s.rowBytes) == 0) {
            record.status = statusScanEnded;
            return 1;
        }
        ++record.rowsDelivered;
        if (s.progressCallback && i % kProgressEvery == 0 && s.progressCallback(record.rowsDelivered) == 0) {
            record.status = statusCancelled;
            return 1;
        }
    }
    return 1;
}

}  // namespace kr4v
