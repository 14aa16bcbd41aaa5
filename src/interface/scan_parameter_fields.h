#pragma once
// The scan parameters of ScannerState, computed by SetParameters and
// consumed by StartScan, which hands the reader threads and the row
// converters their part in the scan session.

#include <cstdint>
#include <memory>

#include "imaging/scan_session.h"
#include "interface/scan_geometry.h"

namespace kr4v {

// The window fields (xResolution .. rowBytes) are those of ScanGeometry,
// which SetParameters assigns in one piece.
struct ScanParameterFields : ScanGeometry {
    // Position offsets from the settings file, in 600-dpi units.
    uint16_t leftAdd = 0;
    uint16_t topAdd = 0;
    uint16_t kStartY = 0;
    uint16_t taLeftAdd = 0;
    uint16_t taTopAdd = 0;
    uint16_t taKStartY = 0;

    int32_t mode1200 = 0;
    uint8_t resolutionModeBit = 0;
    uint16_t lineArtThreshold = 0;
    uint8_t scanOption = 0;
    uint8_t transparencyAdapter = 0;
    uint16_t scanMode = 0;
    uint16_t sampleBits = 8;
    int32_t wideSamples = 0;
    uint16_t channelLayout = 2;
    RowConverter rowConverter = nullptr;
    ReaderProc readerProc = nullptr;
    // The gamma table in use (the caller's or gammaStorage), or null.
    const uint16_t* gammaTable = nullptr;
    int32_t gammaOwned = 0;
    std::unique_ptr<uint16_t[]> gammaStorage;
    // SetParameters refused the request: StartScan must not run.
    int32_t parametersValid = 0;
};

}  // namespace kr4v
