// The scan-window request (command 0x20) as the firmware reads it: where the
// window starts, how many lines the carriage moves, how lines are sampled and
// what the stream carries.
#ifndef KR4V_EMULATOR_SCAN_WINDOW_H
#define KR4V_EMULATOR_SCAN_WINDOW_H

#include <cstdint>
#include <optional>

namespace kr4v::virt {

inline constexpr uint32_t kScanWindowRequestBytes = 26;

struct ScanWindow {
    // Fields as sent (request byte offsets in brackets).
    int16_t startLine = 0;       // [2]  vertical-base lines below home (above it when negative)
    uint16_t linesToMove = 0;    // [4]  native lines of the window
    uint16_t startPixel = 0;     // [6]  first 600-dpi sensor pixel
    uint16_t sensorPixels = 0;   // [8]  sensor pixels read per line
    uint8_t layout = 0;          // [10] bits 0-2: 4 = three planes, 1 = blue only, else green only
    uint8_t formatCode = 0;      // [10] bits 3-7: sample format
    uint8_t options11 = 0;       // [11]
    uint16_t xResolution = 0;    // [12]
    uint16_t lineUnits64 = 0;    // [14] line size of all planes in 64-byte units
    uint16_t lineBytes = 0;      // [16] bytes of one plane line
    uint16_t lineCountWord = 0;  // [18]
    uint8_t options20 = 0;       // [20]
    uint8_t options21 = 0;       // [21] bit 0: lamps off (capture) / adapter lamp (scan)
    uint16_t yResolution = 0;    // [22]
    uint16_t scanTag = 0;        // [24] nonzero on an image scan, 0 on a reference capture

    // Bytes per sample on the stream: 1, or 2 for the 10- to 16-bit formats.
    uint32_t sampleBytes() const;
    uint32_t samplesPerLine() const { return lineBytes / sampleBytes(); }
    uint32_t planes() const { return layout == 4 ? 3 : 1; }
    // A reference capture (calibration, shading) rather than an image scan.
    bool referenceCapture() const { return scanTag == 0; }
    // 8-bit reference captures count their lines over all planes; image
    // scans and wide-sample captures count lines per colour.
    uint32_t planeLines() const;
    // Vertical base of the start line and of the lines to move: 1200 when
    // the vertical resolution is above 600, else 600.
    uint16_t verticalBase() const { return yResolution > 600 ? 1200 : 600; }
    bool lampsOff() const { return referenceCapture() && (options21 & 1) != 0; }
    bool adapterLamp() const { return !referenceCapture() && (options21 & 1) != 0; }
    uint64_t streamBytes() const { return uint64_t(planeLines()) * lineBytes; }

    bool operator==(const ScanWindow&) const = default;
};

// Reads a 26-byte (or longer) request frame; nullopt when the firmware cannot
// run it (6- or 7-bit samples, no resolution, an empty line, a line that is
// no whole number of samples).
std::optional<ScanWindow> parseScanWindow(const uint8_t* frame);

}  // namespace kr4v::virt

#endif
