/*
 * Turns a ScanWindowArgs into the 26-byte scan-window request and sends it through the command
 * port. buildScanWindowRequest zeroes the buffer, then writes each argument to its byte, with the
 * packed bytes 10, 11, 20 and 21 built by small helpers. The format byte must be written first
 * because the calibration form's bytes-per-line count reads its bit 7. setScanWindow and
 * setCalibrationWindow both go through ProcessCommandSetScanWindowN; the calibration one first
 * works on a copy of the args with the wide-sample bit forced on.
 */
#include "commands/scan_window_request.h"

#include <cstring>

#include "commands/command_exchange.h"
#include "commands/little_endian.h"
#include "commands/sample_format.h"

namespace kr4v {
namespace {

constexpr uint16_t kThreePlaneLayout = 4;
constexpr uint32_t kLineUnitBytes = 64;

// Only bit 0 of value is packed, so any even value lands as 0 and any odd value as 1.
uint8_t bit(uint8_t value, unsigned position) {
    return static_cast<uint8_t>((value & 1u) << position);
}

uint32_t planesOf(uint16_t channelLayout) { return channelLayout == kThreePlaneLayout ? 3 : 1; }

// Bits a sample occupies on the calibration path: 6 and 7 bits travel in
// 12, 10 to 14 bits in 16 when the wide-sample bit is set.
uint32_t calibrationSampleBits(uint16_t bitsPerSample, uint8_t formatByte) {
    // Example: 12 bits with byte 10 bit 7 set gives 16, so 2560 output pixels need 5120 bytes per
    // line; 8 bits and unlisted widths keep their own size.
    switch (bitsPerSample) {
        case 6:
        case 7:
            return 12;
        case 10:
        case 12:
        case 14:
            return (formatByte & kFormatBit7) ? 16 : bitsPerSample;
        default:
            return bitsPerSample;
    }
}

uint16_t bytesPerLine(const ScanWindowArgs& args, ScanWindowForm form, uint8_t formatByte) {
    if (form == ScanWindowForm::Calibration) {
        return static_cast<uint16_t>(args.outputPixels *
                                     calibrationSampleBits(args.sampleBits, formatByte) / 8);
    }
    // Scan form: with extraField bit 0 set, 1000 pixels at 8 bits give 3000 bytes; the 32-bit
    // product is narrowed to 16 bits on return.
    const uint32_t copies = (args.extraField & 1) ? 3 : 1;
    return static_cast<uint16_t>(copies * args.outputPixels * args.sampleBits / 8);
}

// Scan form: extra lines for a multiplier that asks for them. Without a
// vertical base there is nothing to scale by, so no extra lines.
uint16_t lineCountWord(const ScanWindowArgs& args, ScanWindowForm form) {
    if (form == ScanWindowForm::Calibration) {
        // Calibration counts a line once per plane, e.g. 100 output lines in the three-plane
        // layout give 300.
        return static_cast<uint16_t>(args.outputLines * planesOf(args.channelLayout));
    }
    if (args.yBase == 0) return args.outputLines;
    const uint32_t scaled = uint32_t{args.yResolution} * args.extraLinesFactor;
    // Extra lines are added only when the quotient exceeds 1. Example: yResolution 600, factor 4,
    // yBase 1200 give scaled 2400 and quotient 2, so extra is 4800 / 1200 = 4; with factor 2 the
    // quotient is 1 and extra is 0.
    const uint32_t extra = scaled / args.yBase > 1 ? 2 * scaled / args.yBase : 0;
    return static_cast<uint16_t>(args.outputLines + extra);
}

uint8_t formatByteOf(const ScanWindowArgs& args) {
    // Layout fills bits 0-2 and sampleFormatCode fills bits 3-7 only, so the two never overlap.
    return static_cast<uint8_t>((args.channelLayout & 7) |
                                sampleFormatCode(args.sampleBits, args.formatBit,
                                                 args.wideSamples));
}

uint8_t windowByteOf(const ScanWindowArgs& args) {
    // kindField keeps its low three bits, in bits 3-5.
    return static_cast<uint8_t>(bit(args.windowBit0, 0) | bit(args.windowBit1, 1) |
                                bit(args.scanOption, 2) | ((args.kindField & 7) << 3) |
                                bit(args.windowBit6, 6) | bit(args.windowBit7, 7));
}

uint8_t controlByteOf(const ScanWindowArgs& args) {
    // controlField keeps its low four bits, in bits 4-7.
    return static_cast<uint8_t>(bit(args.controlBit0, 0) | bit(args.controlBit1, 1) |
                                bit(args.controlBit2, 2) | bit(args.resolutionModeBit, 3) |
                                ((args.controlField & 0x0F) << 4));
}

uint8_t extraByteOf(const ScanWindowArgs& args) {
    // extraField keeps its low six bits, in bits 2-7; in the scan form its bit 0 also triples
    // bytesPerLine.
    return static_cast<uint8_t>(bit(args.lampFlag, 0) | bit(args.extraBit1, 1) |
                                ((args.extraField & 0x3F) << 2));
}

}  // namespace

void buildScanWindowRequest(const ScanWindowArgs& args, ScanWindowForm form, uint8_t* request) {
    // Zeroing leaves byte 1 at 0 for the channel, along with any field not written below.
    std::memset(request, 0, kScanWindowRequestLength);
    request[0] = kScanWindowCode;
    putLe16(request + 2, args.startLine);
    putLe16(request + 4, args.linesToMove);
    putLe16(request + 6, args.startPixel);
    putLe16(request + 8, args.sensorPixels);
    request[10] = formatByteOf(args);
    request[11] = windowByteOf(args);
    putLe16(request + 12, args.xResolution);
    // Reads request[10], which must already hold the format byte.
    const uint16_t lineBytes = bytesPerLine(args, form, request[10]);
    // Bytes 14-15 give the line bytes of all planes in 64-byte units, rounded down, e.g. 5120 * 3
    // / 64 = 240.
    putLe16(request + 14,
            static_cast<uint16_t>(lineBytes * planesOf(args.channelLayout) / kLineUnitBytes));
    putLe16(request + 16, lineBytes);
    putLe16(request + 18, lineCountWord(args, form));
    request[20] = controlByteOf(args);
    request[21] = extraByteOf(args);
    putLe16(request + 22, args.yResolution);
    putLe16(request + 24, args.trailingWord);
}

int ProcessCommandSetScanWindowN(CommandPort& port, const ScanWindowArgs& args, ScanWindowForm form) {
    buildScanWindowRequest(args, form, beginCommand(port, kScanWindowCode));
    return runCommand(port, kScanWindowRequestLength,
                      "ProcessCommandSetScanWindowN() Fail!");
}

int setScanWindow(CommandPort& port, const ScanWindowArgs& args) {
    return ProcessCommandSetScanWindowN(port, args, ScanWindowForm::Scan);
}

int setCalibrationWindow(CommandPort& port, const ScanWindowArgs& args) {
    // Works on a copy so the caller's args stay unchanged. The wide bit makes 10 to 14-bit samples
    // count as 16 bits. lineCountWord's calibration branch returns before it reads yBase or
    // extraLinesFactor.
    ScanWindowArgs calibration = args;
    calibration.wideSamples = 1;
    calibration.unusedWord = 0;
    calibration.yBase = 0;
    calibration.extraLinesFactor = 0;
    return ProcessCommandSetScanWindowN(port, calibration, ScanWindowForm::Calibration);
}

}  // namespace kr4v
