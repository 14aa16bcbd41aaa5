/*
 * Writes the image as TIFF through libtiff's client-open interface onto a FILE* the caller has
 * already opened. begin stores the spec, sizes a one-row scratch buffer, opens libtiff over the
 * stream and sets the tags. writeRow converts each row into scratch and writes it as the next
 * scanline: bits are inverted for line art and 16-bit samples are byte-swapped. finish flushes and
 * releases libtiff, then flushes the stream. The calls must come in that order; the destructor
 * releases libtiff if finish was never reached. libtiff's errors go to a thread-local buffer so
 * that a failure reports libtiff's own text.
 */
#include "tiff_image_writer.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <span>
#include <string>

#include "sample_order.h"

namespace kr4v::tool {

namespace {

// As for PNG: scanner noise leaves little for slower deflate levels to gain.
constexpr int kDeflateLevel = 3;

// libtiff talks to the already-open output stream through these; closing is
// left to the stream's owner.
tmsize_t readStream(thandle_t handle, void* data, tmsize_t size) {
    return static_cast<tmsize_t>(std::fread(data, 1, static_cast<size_t>(size), static_cast<FILE*>(handle)));
}
tmsize_t writeStream(thandle_t handle, void* data, tmsize_t size) {
    return static_cast<tmsize_t>(std::fwrite(data, 1, static_cast<size_t>(size), static_cast<FILE*>(handle)));
}
// Returns the new offset from ftello, or -1 cast to toff_t when the seek fails.
toff_t seekStream(thandle_t handle, toff_t offset, int whence) {
    FILE* stream = static_cast<FILE*>(handle);
    if (fseeko(stream, static_cast<off_t>(offset), whence) != 0) return static_cast<toff_t>(-1);
    return static_cast<toff_t>(ftello(stream));
}
int closeStream(thandle_t) { return 0; }
// Flushes first so that fstat counts bytes still buffered in the stream. Gives 0 if fstat fails.
toff_t streamSize(thandle_t handle) {
    FILE* stream = static_cast<FILE*>(handle);
    std::fflush(stream);
    struct stat status {};
    return fstat(fileno(stream), &status) == 0 ? static_cast<toff_t>(status.st_size) : 0;
}
// Returning 0 declines memory mapping, so libtiff goes through the read callback.
int mapNothing(thandle_t, void**, toff_t*) { return 0; }
void unmapNothing(thandle_t, void*, toff_t) {}

// libtiff's last error text, for the one line the tool reports.
thread_local char lastTiffError[200];

// Keeps only the latest error, with the message cut to 159 characters and prefixed by its module,
// or "TIFF" when there is none. Returning non-zero stops libtiff from also calling its global
// handler.
int keepError(TIFF*, void*, const char* module, const char* format, va_list args) {
    char text[160];
    std::vsnprintf(text, sizeof text, format, args);
    std::snprintf(lastTiffError, sizeof lastTiffError, "%s: %s", module ? module : "TIFF", text);
    return 1;
}

// Line art is min-is-white to match the inversion in writeRow. Gray is min-is-black.
uint16_t photometric(PixelKind kind) {
    switch (kind) {
        case PixelKind::lineArt: return PHOTOMETRIC_MINISWHITE;
        case PixelKind::gray: return PHOTOMETRIC_MINISBLACK;
        case PixelKind::color: return PHOTOMETRIC_RGB;
    }
    return PHOTOMETRIC_MINISBLACK;
}

// Line art gets CCITT Group 4. Other kinds get deflate when libtiff was built with it, and no
// compression otherwise.
uint16_t compression(PixelKind kind) {
    if (kind == PixelKind::lineArt) return COMPRESSION_CCITTFAX4;
    return TIFFIsCODECConfigured(COMPRESSION_ADOBE_DEFLATE) ? COMPRESSION_ADOBE_DEFLATE
                                                             : COMPRESSION_NONE;
}

// An empty buffer means libtiff reported nothing since begin cleared it, so the fallback text is
// used.
std::string tiffError(const char* fallback) {
    return lastTiffError[0] != '\0' ? std::string(lastTiffError) : std::string(fallback);
}

}  // namespace

TiffImageWriter::~TiffImageWriter() {
    if (tiff_ != nullptr) TIFFCleanup(tiff_);
}

bool TiffImageWriter::begin(const ImageSpec& imageSpec) {
    spec_ = imageSpec;
    scratch_.resize(imageSpec.rowBytes());
    // Cleared so that an error left from an earlier file on this thread is not reported for this
    // one.
    lastTiffError[0] = '\0';
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, keepError, nullptr);
    // Warnings are dropped, so only errors reach the tool's message.
    TIFFOpenOptionsSetWarningHandlerExtR(options, [](TIFF*, void*, const char*, const char*, va_list) { return 1; }, nullptr);
    // "output" is the name libtiff puts in its messages. Opening in "w" mode writes a new file.
    tiff_ = TIFFClientOpenExt("output", "w", stream_, readStream, writeStream, seekStream, closeStream,
                              streamSize, mapNothing, unmapNothing, options);
    TIFFOpenOptionsFree(options);
    if (tiff_ == nullptr) return fail(tiffError("cannot start the TIFF file"));
    setTags();
    return true;
}

void TiffImageWriter::setTags() {
    TIFFSetField(tiff_, TIFFTAG_IMAGEWIDTH, spec_.width);
    TIFFSetField(tiff_, TIFFTAG_IMAGELENGTH, spec_.height);
    TIFFSetField(tiff_, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(spec_.bitsPerSample));
    TIFFSetField(tiff_, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(spec_.channels()));
    TIFFSetField(tiff_, TIFFTAG_PHOTOMETRIC, photometric(spec_.kind));
    TIFFSetField(tiff_, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff_, TIFFTAG_COMPRESSION, compression(spec_.kind));
    // The horizontal predictor stores differences between neighbouring samples, which deflate
    // compresses better for smooth scans.
    if (compression(spec_.kind) == COMPRESSION_ADOBE_DEFLATE) {
        TIFFSetField(tiff_, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
        TIFFSetField(tiff_, TIFFTAG_ZIPQUALITY, kDeflateLevel);
    }
    TIFFSetField(tiff_, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tiff_, TIFFTAG_XRESOLUTION, static_cast<float>(spec_.xDpi));
    TIFFSetField(tiff_, TIFFTAG_YRESOLUTION, static_cast<float>(spec_.yDpi));
    TIFFSetField(tiff_, TIFFTAG_SOFTWARE, "kr4v-scan");
    // Passing 0 lets libtiff choose the rows per strip.
    TIFFSetField(tiff_, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff_, 0));
}

bool TiffImageWriter::writeRow(const uint8_t* row) {
    // The row must hold at least spec.rowBytes() bytes, since scratch_ was sized to that in begin.
    const std::span<const uint8_t> in(row, scratch_.size());
    if (spec_.kind == PixelKind::lineArt) {
        // Min-is-white: a set bit is black.
        invertBits(in, scratch_);
    } else if (spec_.bitsPerSample == 16) {
        // Driver samples are little-endian, but TIFFWriteScanline takes samples in host byte
        // order.
        littleEndianToHost16(in, scratch_);
    } else {
        std::memcpy(scratch_.data(), row, scratch_.size());
    }
    // rowsWritten_ is the row index, so rows reach libtiff strictly in order. Sample 0 is used
    // because the planes are contiguous.
    if (TIFFWriteScanline(tiff_, scratch_.data(), rowsWritten_, 0) < 0) {
        return fail(tiffError("TIFF row write failed"));
    }
    ++rowsWritten_;
    return true;
}

bool TiffImageWriter::finish() {
    // TIFFFlush writes the pending strips and the directory. TIFFCleanup frees libtiff's state
    // without closing the stream, and tiff_ is cleared so the destructor does not free it again.
    const bool flushed = TIFFFlush(tiff_) == 1;
    TIFFCleanup(tiff_);
    tiff_ = nullptr;
    if (!flushed) return fail(tiffError("TIFF write failed"));
    // A buffered write to the stream can still fail here, after libtiff has succeeded.
    return std::fflush(stream_) == 0 || fail(std::string("write failed: ") + std::strerror(errno));
}

}  // namespace kr4v::tool
