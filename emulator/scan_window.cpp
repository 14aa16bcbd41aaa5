/*
 * parseScanWindow reads the little-endian fields at fixed request offsets. It refuses 6- or 7-bit
 * formats, zero or too-high resolutions, and line sizes that are not a whole number of samples.
 * The derived sizes read the stored format code back into its byte-10 position.
 */
#include "emulator/scan_window.h"

namespace kr4v::virt {

namespace {

uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Bits 6..3 of byte 10 name the sample width: 6- and 7-bit samples set bit
// 6; 10 to 16 bits set bit 5 (16) or bits 4/3 (10, 12, 14); 8 bits none.
enum class SampleFormat { Eight, Wide, Unsupported };

SampleFormat sampleFormat(uint8_t byte10) {
    if (byte10 & 0x40) return SampleFormat::Unsupported;
    if (byte10 & 0x38) return SampleFormat::Wide;
    return SampleFormat::Eight;
}

}  // namespace

uint32_t ScanWindow::sampleBytes() const {
    // formatCode holds bits 3-7 of byte 10, so shifting it left by 3 puts them back where
    // sampleFormat tests them. Code 4 becomes 0x20, which means two-byte samples.
    return sampleFormat(uint8_t(formatCode << 3)) == SampleFormat::Wide ? 2 : 1;
}

uint32_t ScanWindow::planeLines() const {
    // With lineCountWord 30 and three planes, an 8-bit reference capture has 30 plane lines, while
    // an image scan has 90.
    if (referenceCapture() && sampleBytes() == 1) return lineCountWord;
    return uint32_t(lineCountWord) * planes();
}

std::optional<ScanWindow> parseScanWindow(const uint8_t* frame) {
    ScanWindow w;
    w.startLine = static_cast<int16_t>(le16(frame + 2));
    w.linesToMove = le16(frame + 4);
    w.startPixel = le16(frame + 6);
    w.sensorPixels = le16(frame + 8);
    w.layout = frame[10] & 0x07;
    w.formatCode = frame[10] >> 3;
    w.options11 = frame[11];
    w.xResolution = le16(frame + 12);
    w.lineUnits64 = le16(frame + 14);
    w.lineBytes = le16(frame + 16);
    w.lineCountWord = le16(frame + 18);
    w.options20 = frame[20];
    w.options21 = frame[21];
    w.yResolution = le16(frame + 22);
    w.scanTag = le16(frame + 24);

    if (sampleFormat(frame[10]) == SampleFormat::Unsupported) return std::nullopt;
    if (w.xResolution == 0 || w.xResolution > 600) return std::nullopt;
    if (w.yResolution == 0 || w.yResolution > 1200) return std::nullopt;
    // sampleBytes reads formatCode, which is already set above, so the divisibility test uses this
    // request's sample width.
    if (w.lineBytes == 0 || w.lineBytes % w.sampleBytes() != 0) return std::nullopt;
    return w;
}

}  // namespace kr4v::virt
