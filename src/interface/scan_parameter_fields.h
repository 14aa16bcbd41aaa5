#pragma once
// The scan parameters of ScannerState, computed by SetParameters and
// consumed by StartScan, the reader threads and the row converters.

#include <cstdint>
#include <memory>

namespace kr4v {

// Converts one output row into `row`; nonzero when it wrote the row, 0 when
// the scan failed.
using RowConverter = int32_t (*)(uint8_t* row);
// The body of a scan's reader thread.
using ReaderProc = void (*)();

struct ScanParameterFields {
    // Position offsets from the settings file, in 600-dpi units.
    uint16_t leftAdd = 0;
    uint16_t topAdd = 0;
    uint16_t kStartY = 0;
    uint16_t taLeftAdd = 0;
    uint16_t taTopAdd = 0;
    uint16_t taKStartY = 0;

    uint16_t xResolution = 0;
    uint16_t yResolution = 0;
    uint16_t verticalBaseDpi = 600;
    int32_t mode1200 = 0;
    uint8_t resolutionModeBit = 0;
    uint16_t originX600 = 0;
    uint16_t originY = 0;
    uint16_t windowWidth600 = 0;
    uint16_t windowHeight = 0;
    uint16_t outputPixels = 0;
    uint16_t outputLines = 0;
    uint16_t rawLinePixels = 0;
    uint16_t rawLineCount = 0;
    uint32_t rowBytes = 0;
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
