#pragma once
// The scan-window request (command 0x20, 26 bytes): window, sampling counts,
// sample format and option bits. Two entry forms: the scan form (StartScan,
// 16-bit shading capture) and the calibration form (calibration line
// capture); they differ in the bytes per line, the line count word and the
// wide-sample bit.

#include <cstdint>

#include "commands/command_port.h"

namespace kr4v {

enum class ScanWindowForm { Scan, Calibration };

// The arguments #5..#34 of the request. The option bits and fields are the
// firmware's business; each is named after where it lands in the request.
struct ScanWindowArgs {
    uint16_t startPixel = 0;          // #5  bytes 6-7
    uint16_t startLine = 0;           // #6  bytes 2-3
    uint16_t sensorPixels = 0;        // #7  bytes 8-9
    uint16_t linesToMove = 0;         // #8  bytes 4-5
    uint16_t xResolution = 0;         // #9  bytes 12-13
    uint16_t outputPixels = 0;        // #10 bytes per line
    uint16_t outputLines = 0;         // #11 line count word
    uint16_t channelLayout = 0;       // #12 byte 10 bits 0-2
    uint16_t sampleBits = 8;          // #13 byte 10 format code
    uint8_t formatBit = 0;            // #14 byte 10 bit 5 (where the format allows)
    uint8_t windowBit0 = 0;           // #15 byte 11 bit 0
    uint8_t windowBit1 = 0;           // #16 byte 11 bit 1
    uint8_t scanOption = 0;           // #17 byte 11 bit 2
    uint8_t kindField = 0;            // #18 byte 11 bits 3-5
    uint8_t windowBit6 = 0;           // #19 byte 11 bit 6
    uint8_t windowBit7 = 0;           // #20 byte 11 bit 7
    uint8_t controlBit0 = 0;          // #21 byte 20 bit 0
    uint8_t controlBit1 = 0;          // #22 byte 20 bit 1
    uint8_t controlBit2 = 0;          // #23 byte 20 bit 2
    uint8_t resolutionModeBit = 0;    // #24 byte 20 bit 3
    uint8_t controlField = 0;         // #25 byte 20 bits 4-7
    uint8_t lampFlag = 0;             // #26 byte 21 bit 0 (adapter / dark capture)
    uint8_t extraBit1 = 0;            // #27 byte 21 bit 1
    uint8_t extraField = 0;           // #28 byte 21 bits 2-7; bit 0 triples line bytes (scan form)
    uint16_t yResolution = 0;         // #29 bytes 22-23
    uint16_t trailingWord = 0;        // #30 bytes 24-25
    uint8_t wideSamples = 0;          // #31 byte 10 bit 7 for 10..16 bits
    uint16_t unusedWord = 0;          // #32
    uint16_t yBase = 0;               // #33 vertical base resolution (scan form)
    uint16_t extraLinesFactor = 0;    // #34 extra-lines multiplier (scan form)
};

inline constexpr uint8_t kScanWindowCode = 0x20;
inline constexpr uint16_t kScanWindowRequestLength = 26;

// Lays the 26-byte request into `request` (at least 26 bytes; byte 1 is left
// for the channel). The one place where arguments #5..#34 meet their bytes.
void buildScanWindowRequest(const ScanWindowArgs& args, ScanWindowForm form, uint8_t* request);

// Builds the request in the port's `commandRequest`, exchanges it and judges
// the answer; message "ProcessCommandSetScanWindowN() Fail!" in modes 1 and 2.
int ProcessCommandSetScanWindowN(CommandPort& port, const ScanWindowArgs& args, ScanWindowForm form);

// The scan form (StartScan, 16-bit shading capture).
int setScanWindow(CommandPort& port, const ScanWindowArgs& args);

// The calibration form (calibration line capture): the wide-sample bit is
// always set and arguments #32..#34 are not used.
int setCalibrationWindow(CommandPort& port, const ScanWindowArgs& args);

}  // namespace kr4v
