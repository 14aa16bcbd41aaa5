#pragma once
// JPEG compression through libjpeg(-turbo), one row at a time, into a
// stream or into memory, with the scan resolution in the JFIF header.
// 8-bit grey or RGB rows only.

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include <jpeglib.h>

namespace kr4v::tool {

struct JpegShape {
    uint32_t width = 0;
    uint32_t height = 0;
    int channels = 1;  // 1 grey, 3 RGB
    int quality = 85;  // 1-100
    double xDpi = 0;
    double yDpi = 0;
};

// Not thread-safe; one image per encoder.
class JpegEncoder {
public:
    JpegEncoder();
    ~JpegEncoder();
    JpegEncoder(const JpegEncoder&) = delete;
    JpegEncoder& operator=(const JpegEncoder&) = delete;

    // Starts an image onto `stream`, or into memory when it is null.
    bool start(const JpegShape& shape, FILE* stream);
    bool writeRow(const uint8_t* row);
    bool finish();
    // The compressed image after finish() of a memory image.
    std::span<const uint8_t> memory() const { return {memory_, static_cast<size_t>(memorySize_)}; }
    // What went wrong, for a message.
    const std::string& error() const { return error_; }

private:
    struct ErrorManager {
        jpeg_error_mgr manager;
        std::jmp_buf jump;
        JpegEncoder* owner;
    };
    static void onError(j_common_ptr info);
    bool startCompress(const JpegShape& shape, FILE* stream);
    bool writeScanline(const uint8_t* row);
    bool finishCompress();

    jpeg_compress_struct info_{};
    ErrorManager errors_{};
    bool created_ = false;
    bool started_ = false;
    unsigned char* memory_ = nullptr;
    unsigned long memorySize_ = 0;
    std::string error_;
};

}  // namespace kr4v::tool
