#pragma once
// The fields of a scan on the instance's side: the progress callback, the
// per-pixel maps kept over a connection, what the window planner made of
// the window, and the running scan's session with its reader thread.

#include <cstdint>
#include <memory>

#include "imaging/pixel_maps.h"
#include "imaging/reader_thread.h"
#include "imaging/scan_session.h"
#include "kr4vspi/kr4vspi.h"

namespace kr4v {

using ProgressCallback = ::ProgressCallback;

struct ScanFields {
    ProgressCallback progressCallback = nullptr;

    // Per-pixel maps of 256 bytes each (red, green, blue), kept from the
    // first StartScan of a connection to _Close: the storage holds the three
    // colours' map banks, and every position points into its colour's bank.
    std::unique_ptr<uint8_t[]> pixelMapStorage;
    PixelMapSet pixelMapRed{};
    PixelMapSet pixelMapGreen{};
    PixelMapSet pixelMapBlue{};
    uint16_t pixelMapsAllocated = 0;

    // Byte position of each colour inside an output pixel, from the colour
    // order of the last ReadScannedData.
    int32_t channelPosRed = 0;
    int32_t channelPosGreen = 1;
    int32_t channelPosBlue = 2;

    uint16_t sensorPixels = 0;
    uint16_t linesToMove = 0;
    uint8_t taWindowFlag = 0;

    // The running scan (StartScan to StopScan), shared with its reader.
    std::shared_ptr<ScanSession> session;
    // Declared after the session: the reader is ended before the scan's
    // hold on the session goes.
    ReaderThread readerThread;
    uint32_t readerThreadId = 0;
};

}  // namespace kr4v
