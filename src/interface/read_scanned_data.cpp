// ReadScannedData: rows for the caller, one RowConverter call per row, with
// progress reports every 100 rows.
#include "interface/scan_control.h"
#include "interface/scanner_state.h"

namespace kr4v {

namespace {

constexpr uint32_t kProgressEvery = 100;

void setColourOrder(ScannerState& s, uint16_t order) {
    const bool reversed = order != 0;
    s.channelPosRed = reversed ? 2 : 0;
    s.channelPosGreen = 1;
    s.channelPosBlue = reversed ? 0 : 2;
    if (ScanSession* session = s.session.get()) {
        session->channelPosRed = s.channelPosRed;
        session->channelPosGreen = s.channelPosGreen;
        session->channelPosBlue = s.channelPosBlue;
    }
}

}  // namespace

int32_t readScannedData(ScannerState& s, ReadDataRecord& record) {
    record.status = statusOk;
    setColourOrder(s, record.colourOrder);
    record.rowsDelivered = 0;
    ScanSession* session = s.session.get();
    if (session && session->scanFailed.load() != 0) {
        record.status = statusScanEnded;
        return 0;
    }
    for (uint32_t i = 0; i < record.rowsWanted; ++i) {
        // No scan, no converter (no valid parameters) or no buffer delivers
        // no row.
        if (!session || !s.rowConverter || !record.buffer ||
            s.rowConverter(*session, record.buffer + size_t{i} * s.rowBytes) == 0) {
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
