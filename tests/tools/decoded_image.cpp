/*
 * Decodes an image file into a DecodedImage, picking the decoder from the file's first four bytes.
 * The order checked is PNG, TIFF, PDF, JPEG and then PNM. Each decoder sets the size, bit depth
 * and channel count, and sets the resolution when the file gives it in a unit that converts to
 * dpi. Samples are appended row by row, one uint16_t each. PNG, PNM, JPEG and non-16-bit TIFF rows
 * go through unpackBigEndian, and 1-bit PBM and min-is-white TIFF are inverted so that 1 means
 * white, as in PNG. A PDF page is rendered to a PNG by a pdftoppm child process and decoded from
 * there.
 */
#include "decoded_image.h"

#include <jpeglib.h>
#include <png.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include <csetjmp>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>

namespace kr4v::tool::testing {

namespace {

// One row of packed samples as stored, big-endian for 16 bits.
void unpackBigEndian(const uint8_t* row, DecodedImage& image) {
    // A row holds width times channels samples, for example 5 for a 5-pixel grey row.
    const size_t count = size_t{image.width} * static_cast<size_t>(image.channels);
    for (size_t i = 0; i < count; ++i) {
        if (image.bits == 16) {
            // 16-bit samples are stored high byte first.
            image.samples.push_back(static_cast<uint16_t>(row[2 * i] << 8 | row[2 * i + 1]));
        } else if (image.bits == 8) {
            image.samples.push_back(row[i]);
        } else {
            // Any depth other than 8 or 16 is unpacked as bits: sample i is bit 7 - i % 8 of byte
            // i / 8, so sample 9 is bit 6 of byte 1.
            image.samples.push_back(static_cast<uint16_t>(row[i / 8] >> (7 - i % 8) & 1));
        }
    }
}

// Only 1-bit images are changed; any other depth returns untouched.
void invertOneBit(DecodedImage& image) {
    if (image.bits != 1) return;
    for (uint16_t& sample : image.samples) sample ^= 1;
}

// Owns the libpng structures and the file; the destructor frees whichever were created, so every
// return from decodePng cleans up.
struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    FILE* file = nullptr;
    ~PngReader() {
        if (png != nullptr) png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
        if (file != nullptr) std::fclose(file);
    }
};

bool readPngBody(PngReader& reader, DecodedImage& image, std::vector<uint8_t>& row) {
    // libpng reports errors by jumping back here with a non-zero value, which returns false. The
    // row buffer belongs to the caller, so no local object needing destruction is skipped by the
    // jump.
    if (setjmp(png_jmpbuf(reader.png))) return false;
    png_init_io(reader.png, reader.file);
    png_read_info(reader.png, reader.info);
    image.width = png_get_image_width(reader.png, reader.info);
    image.height = png_get_image_height(reader.png, reader.info);
    image.bits = png_get_bit_depth(reader.png, reader.info);
    image.channels = png_get_channels(reader.png, reader.info);
    png_uint_32 xPerMetre = 0, yPerMetre = 0;
    int unit = 0;
    // pHYs counts pixels per metre, and times 0.0254 gives dpi: 11811 becomes 299.9994.
    if (png_get_pHYs(reader.png, reader.info, &xPerMetre, &yPerMetre, &unit) != 0 && unit == PNG_RESOLUTION_METER) {
        image.xDpi = xPerMetre * 0.0254;
        image.yDpi = yPerMetre * 0.0254;
    }
    row.resize(png_get_rowbytes(reader.png, reader.info));
    for (uint32_t y = 0; y < image.height; ++y) {
        png_read_row(reader.png, row.data(), nullptr);
        unpackBigEndian(row.data(), image);
    }
    png_read_end(reader.png, nullptr);
    return true;
}

bool decodePng(const std::string& path, DecodedImage& image, std::string& error) {
    PngReader reader;
    reader.file = std::fopen(path.c_str(), "rb");
    // If the read struct is not created, info stays null, so the check below also catches that
    // failure.
    reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (reader.png != nullptr) reader.info = png_create_info_struct(reader.png);
    std::vector<uint8_t> row;
    if (reader.file == nullptr || reader.info == nullptr || !readPngBody(reader, image, row)) {
        error = "cannot decode PNG " + path;
        return false;
    }
    return true;
}

bool decodeTiff(const std::string& path, DecodedImage& image, std::string& error) {
    // TIFFClose runs on every return path through the unique_ptr.
    std::unique_ptr<TIFF, void (*)(TIFF*)> tiff(TIFFOpen(path.c_str(), "r"), TIFFClose);
    if (!tiff) {
        error = "cannot open TIFF " + path;
        return false;
    }
    uint16_t bits = 0, channels = 0, photometric = 0, unit = 0;
    float xDpi = 0, yDpi = 0;
    TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &image.width);
    TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &image.height);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, &channels);
    TIFFGetField(tiff.get(), TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_RESOLUTIONUNIT, &unit);
    // Resolution is taken only when the unit is inches; the defaulted getter supplies a unit when
    // the tag is absent.
    if (TIFFGetField(tiff.get(), TIFFTAG_XRESOLUTION, &xDpi) == 1 && unit == RESUNIT_INCH) image.xDpi = xDpi;
    if (TIFFGetField(tiff.get(), TIFFTAG_YRESOLUTION, &yDpi) == 1 && unit == RESUNIT_INCH) image.yDpi = yDpi;
    image.bits = bits;
    image.channels = channels;
    // One scanline buffer is reused for every row.
    std::vector<uint8_t> row(static_cast<size_t>(TIFFScanlineSize(tiff.get())));
    for (uint32_t y = 0; y < image.height; ++y) {
        if (TIFFReadScanline(tiff.get(), row.data(), y, 0) < 0) {
            error = "cannot read TIFF row " + std::to_string(y);
            return false;
        }
        if (bits == 16) {
            // libtiff hands back host-order samples.
            const auto* samples = reinterpret_cast<const uint16_t*>(row.data());
            // 16-bit rows are copied as they come, width times channels samples per row.
            image.samples.insert(image.samples.end(), samples, samples + size_t{image.width} * channels);
        } else {
            unpackBigEndian(row.data(), image);
        }
    }
    // Min-is-white stores 0 as white, so inverting gives 1 = white; invertOneBit ignores other
    // depths.
    if (photometric == PHOTOMETRIC_MINISWHITE) invertOneBit(image);
    return true;
}

// Header fields may be separated by comment lines ("# ..."), as other
// writers put them there.
void skipPnmComments(std::istream& file) {
    // Skips whitespace, then any line starting with '#', until the next character is neither.
    for (;;) {
        file >> std::ws;
        if (file.peek() != '#') return;
        std::string comment;
        std::getline(file, comment);
    }
}

bool decodePnm(const std::string& path, DecodedImage& image, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    std::string magic;
    // P4 has no maximum in its header, so 1 stands in for it.
    unsigned maxValue = 1;
    file >> magic;
    skipPnmComments(file);
    file >> image.width;
    skipPnmComments(file);
    file >> image.height;
    if (magic != "P4") {
        skipPnmComments(file);
        file >> maxValue;
    }
    // Exactly one byte is consumed, so a first sample byte that looks like whitespace is not lost.
    file.get();  // the single whitespace before the samples
    image.channels = magic == "P6" ? 3 : 1;
    // A maximum above 255 means two bytes per sample: 65535 gives 16 bits and 255 gives 8.
    image.bits = magic == "P4" ? 1 : maxValue > 255 ? 16 : 8;
    // The stream's fail state covers every header read above, so one check catches a truncated or
    // malformed header.
    if (!file || (magic != "P4" && magic != "P5" && magic != "P6")) {
        error = "cannot decode PNM " + path;
        return false;
    }
    // Rows are whole bytes: a P4 row 10 pixels wide is (10 + 7) / 8 = 2 bytes, and a 16-bit P6 row
    // 10 wide is 60.
    const size_t rowBytes = (size_t{image.width} * image.channels * image.bits + 7) / 8;
    std::vector<uint8_t> row(rowBytes);
    for (uint32_t y = 0; y < image.height; ++y) {
        if (!file.read(reinterpret_cast<char*>(row.data()), static_cast<std::streamsize>(rowBytes))) {
            error = "PNM " + path + " ends early";
            return false;
        }
        unpackBigEndian(row.data(), image);
    }
    // Only P4 is 1-bit, so this inverts only PBM.
    invertOneBit(image);  // PBM: 1 = black
    return true;
}

// manager is the first member, so the err pointer libjpeg hands back can be cast to the whole
// struct to reach jump.
struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// Replaces libjpeg's default error exit with a jump back into readJpegBody.
void onJpegError(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1); }

// The libjpeg calls live here, apart from anything with a destructor.
bool readJpegBody(jpeg_decompress_struct& info, FILE* file, DecodedImage& image, std::vector<uint8_t>& row,
                  JpegErrors& errors) {
    // A jump back lands here with 1 and returns false; decodeJpeg then destroys the decompressor
    // and closes the file.
    if (setjmp(errors.jump)) return false;
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    image.width = info.output_width;
    image.height = info.output_height;
    image.channels = info.output_components;
    image.bits = 8;
    // A density unit of 1 means dots per inch; other units leave the resolution unset.
    if (info.density_unit == 1) {
        image.xDpi = info.X_density;
        image.yDpi = info.Y_density;
    }
    // JPEG output is 8-bit, so a row is width times components bytes.
    row.resize(size_t{image.width} * static_cast<size_t>(image.channels));
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&info, rows, 1);
        unpackBigEndian(row.data(), image);
    }
    jpeg_finish_decompress(&info);
    return true;
}

bool decodeJpeg(const std::string& path, DecodedImage& image, std::string& error) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = "cannot open JPEG " + path;
        return false;
    }
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = onJpegError;
    std::vector<uint8_t> row;
    const bool ok = readJpegBody(info, file, image, row, errors);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    if (!ok) error = "cannot decode JPEG " + path;
    return ok;
}

// A PDF as a viewer shows it: poppler's pdftoppm renders the first page.
bool decodePdf(const std::string& path, double dpi, DecodedImage& image, std::string& error) {
    const std::string rendered = path + ".rendered";
    // The dpi is truncated for the command line, so 300.7 renders at 300.
    const std::string resolution = std::to_string(static_cast<int>(dpi));
    const pid_t pid = fork();
    if (pid == 0) {
        // pdftoppm with -singlefile writes the page to "<path>.rendered.png", the path decoded
        // below.
        execlp("pdftoppm", "pdftoppm", "-png", "-singlefile", "-f", "1", "-l", "1", "-r", resolution.c_str(),
               path.c_str(), rendered.c_str(), static_cast<char*>(nullptr));
        // If exec fails, the child exits with 127, which the parent reports as a render failure.
        _exit(127);
    }
    int status = 0;
    // A fork failure, a wait failure, a signal death or a non-zero exit all count as failing to
    // render.
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = "pdftoppm could not render " + path;
        return false;
    }
    const bool ok = decodePng(rendered + ".png", image, error);
    // The rendered file is removed whether or not it decoded.
    std::remove((rendered + ".png").c_str());
    // The requested dpi replaces any resolution found in the rendered PNG.
    image.xDpi = image.yDpi = dpi;
    // pdftoppm renders RGB; a grey page has equal channels.
    bool grey = image.channels == 3;
    // Stops at the first pixel whose three channels differ.
    for (size_t i = 0; grey && i + 2 < image.samples.size(); i += 3) {
        grey = image.samples[i] == image.samples[i + 1] && image.samples[i] == image.samples[i + 2];
    }
    if (grey) {
        // Compacts in place: sample i takes the red value of pixel i from index 3i, which is never
        // before i, so no source is overwritten before it is read.
        for (size_t i = 0; i < image.samples.size() / 3; ++i) image.samples[i] = image.samples[3 * i];
        image.samples.resize(image.samples.size() / 3);
        image.channels = 1;
    }
    return ok;
}

}  // namespace

bool decodeImage(const std::string& path, DecodedImage& image, std::string& error, double pdfDpi) {
    // The output is reset first, so a failed decode leaves nothing from an earlier image.
    image = DecodedImage{};
    std::ifstream probe(path, std::ios::binary);
    char head[4] = {};
    // A file shorter than four bytes fails here.
    probe.read(head, sizeof head);
    if (!probe) {
        error = "cannot read " + path;
        return false;
    }
    // The PNG signature has "PNG" in bytes 1 to 3.
    if (head[1] == 'P' && head[2] == 'N' && head[3] == 'G') return decodePng(path, image, error);
    // TIFF files begin with the byte-order mark "II" or "MM".
    if ((head[0] == 'I' && head[1] == 'I') || (head[0] == 'M' && head[1] == 'M')) return decodeTiff(path, image, error);
    if (head[0] == '%' && head[1] == 'P' && head[2] == 'D' && head[3] == 'F') {
        return decodePdf(path, pdfDpi, image, error);
    }
    // JPEG files begin with the bytes 0xFF 0xD8.
    if (static_cast<uint8_t>(head[0]) == 0xFF && static_cast<uint8_t>(head[1]) == 0xD8) {
        return decodeJpeg(path, image, error);
    }
    // Any other file starting with 'P' goes to decodePnm, which rejects magics other than P4, P5
    // and P6.
    if (head[0] == 'P') return decodePnm(path, image, error);
    error = "unknown image format in " + path;
    return false;
}

}  // namespace kr4v::tool::testing
