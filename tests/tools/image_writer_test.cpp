// The writers against files read back with libpng, libtiff and a PNM
// parser: every format, kind and depth, the line-art polarity, 16-bit byte
// order, resolution tags and write failures.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "decoded_image.h"
#include "image_writer.h"

namespace kr4v::tool {
namespace {

using testing::DecodedImage;
using testing::decodeImage;

// Deleter for unique_ptr. It closes the stream at the end of its scope, which flushes the file
// before it is read back.
struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

// A small image in the driver's row layout whose every sample is a known
// function of its position.
struct DriverImage {
    ImageSpec imageSpec;
    std::vector<std::vector<uint8_t>> rows;
};

// Gives each sample a fixed value from its position and channel. For x = 1, y = 0, channel 0, v is
// 37. At 8 bits that is 37; at 16 bits it is 0x0100 + 37 * 251 = 9543 = 0x2547, whose two bytes
// differ.
uint16_t sampleValue(uint32_t x, uint32_t y, int channel, int bits) {
    const uint32_t v = x * 37 + y * 101 + static_cast<uint32_t>(channel) * 53;
    // 16-bit values with distinct high and low bytes prove the byte order.
    return bits == 16 ? static_cast<uint16_t>(0x0100 + v * 251) : static_cast<uint16_t>(v & 0xFF);
}

// Line art: the driver's bit is 1 for a bright pixel.
bool brightPixel(uint32_t x, uint32_t y) { return (x + y) % 3 == 0; }

// Line art is 24 pixels wide and the other kinds 13. Rows are sized by rowBytes() and zero-filled,
// so any line-art bit left unset is dark.
DriverImage makeDriverImage(PixelKind kind, int bits) {
    DriverImage image;
    image.imageSpec = {kind == PixelKind::lineArt ? 24u : 13u, 5, kind, bits, 300, 600};
    for (uint32_t y = 0; y < image.imageSpec.height; ++y) {
        std::vector<uint8_t> row(image.imageSpec.rowBytes(), 0);
        for (uint32_t x = 0; x < image.imageSpec.width; ++x) {
            if (kind == PixelKind::lineArt) {
                // Pixels are packed most significant bit first. For example, x = 3, y = 0 is
                // bright and sets 0x10 in byte 0.
                if (brightPixel(x, y)) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
                continue;
            }
            for (int c = 0; c < image.imageSpec.channels(); ++c) {
                // Channels are interleaved within each pixel. At 16 bits the byte offset is twice
                // this sample index.
                const size_t index = size_t{x} * static_cast<size_t>(image.imageSpec.channels()) + static_cast<size_t>(c);
                const uint16_t v = sampleValue(x, y, c, bits);
                if (bits == 16) {
                    // The driver delivers 16-bit samples low byte first, so a writer has to
                    // reorder them for formats stored high byte first.
                    row[2 * index] = static_cast<uint8_t>(v & 0xFF);  // little-endian
                    row[2 * index + 1] = static_cast<uint8_t>(v >> 8);
                } else {
                    row[index] = static_cast<uint8_t>(v);
                }
            }
        }
        image.rows.push_back(std::move(row));
    }
    return image;
}

// Each case gets its own file name from its tag, so parameterised cases never share a file.
std::string temporaryName(const std::string& tag) {
    return ::testing::TempDir() + "kr4v_writer_" + tag;
}

// Calls begin, then each row, then finish, in that order. The && stops any further writes after
// the first failure. The writer's error is copied even on success, so callers read it only when
// this returns false. The writer is destroyed on return, before the caller's stream closes.
bool writeImage(ImageFormat format, const DriverImage& image, FILE* stream, std::string& error) {
    const auto writer = makeImageWriter(format, stream, WriterSettings{});
    bool ok = writer->begin(image.imageSpec);
    for (const auto& row : image.rows) ok = ok && writer->writeRow(row.data());
    ok = ok && writer->finish();
    error = writer->error();
    return ok;
}

// The name is used both as the temporary file's tag and as the test's name.
struct Case {
    ImageFormat format;
    PixelKind kind;
    int bits;
    const char* name;
};

// Lets gtest print the case's name in failure messages instead of the struct's raw bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class ImageWriterRoundTrip : public ::testing::TestWithParam<Case> {};

TEST_P(ImageWriterRoundTrip, ReadsBackTheDriverSamplesAndResolution) {
    const Case& c = GetParam();
    const DriverImage image = makeDriverImage(c.kind, c.bits);
    const std::string path = temporaryName(c.name);
    {
        std::unique_ptr<FILE, FileCloser> stream(std::fopen(path.c_str(), "w+b"));
        ASSERT_TRUE(stream);
        std::string error;
        ASSERT_TRUE(writeImage(c.format, image, stream.get(), error)) << error;
    }
    DecodedImage decoded;
    std::string error;
    ASSERT_TRUE(decodeImage(path, decoded, error)) << error;
    // The file is removed as soon as it has been decoded, before the sample checks that may stop
    // the test.
    std::remove(path.c_str());

    ASSERT_EQ(decoded.width, image.imageSpec.width);
    ASSERT_EQ(decoded.height, image.imageSpec.height);
    ASSERT_EQ(decoded.channels, image.imageSpec.channels());
    ASSERT_EQ(decoded.bits, c.bits);
    // PNM has no resolution field, so dpi is checked only for PNG and TIFF.
    if (c.format != ImageFormat::pnm) {
        EXPECT_NEAR(decoded.xDpi, 300, 0.1);
        EXPECT_NEAR(decoded.yDpi, 600, 0.1);
    }
    for (uint32_t y = 0; y < image.imageSpec.height; ++y) {
        for (uint32_t x = 0; x < image.imageSpec.width; ++x) {
            if (c.kind == PixelKind::lineArt) {
                // The decoder reports 1 for white and the driver's bit is 1 for bright. Whatever
                // polarity the format stores, writing and decoding it must therefore leave
                // brightPixel's value.
                ASSERT_EQ(decoded.at(x, y), brightPixel(x, y) ? 1 : 0) << "x " << x << " y " << y;
                continue;
            }
            for (int ch = 0; ch < decoded.channels; ++ch) {
                ASSERT_EQ(decoded.at(x, y, ch), sampleValue(x, y, ch, c.bits))
                    << "x " << x << " y " << y << " channel " << ch;
            }
        }
    }
}

// Fifteen cases: each of the three formats with line art, 8- and 16-bit grey, and 8- and 16-bit
// colour.
constexpr Case kRoundTrips[] = {
    {ImageFormat::png, PixelKind::lineArt, 1, "png_lineart"},
    {ImageFormat::png, PixelKind::gray, 8, "png_gray8"},
    {ImageFormat::png, PixelKind::gray, 16, "png_gray16"},
    {ImageFormat::png, PixelKind::color, 8, "png_color8"},
    {ImageFormat::png, PixelKind::color, 16, "png_color16"},
    {ImageFormat::tiff, PixelKind::lineArt, 1, "tiff_lineart"},
    {ImageFormat::tiff, PixelKind::gray, 8, "tiff_gray8"},
    {ImageFormat::tiff, PixelKind::gray, 16, "tiff_gray16"},
    {ImageFormat::tiff, PixelKind::color, 8, "tiff_color8"},
    {ImageFormat::tiff, PixelKind::color, 16, "tiff_color16"},
    {ImageFormat::pnm, PixelKind::lineArt, 1, "pnm_lineart"},
    {ImageFormat::pnm, PixelKind::gray, 8, "pnm_gray8"},
    {ImageFormat::pnm, PixelKind::gray, 16, "pnm_gray16"},
    {ImageFormat::pnm, PixelKind::color, 8, "pnm_color8"},
    {ImageFormat::pnm, PixelKind::color, 16, "pnm_color16"},
};

INSTANTIATE_TEST_SUITE_P(AllFormats, ImageWriterRoundTrip, ::testing::ValuesIn(kRoundTrips),
                         [](const auto& info) { return std::string(info.param.name); });

// 16-bit samples: the driver's bytes 0x34 0x12 are the value 0x1234, which
// PNG and PNM store high byte first.
TEST(ImageWriter, SixteenBitSamplesAreStoredHighByteFirstInPngAndPnm) {
    // A single 16-bit grey pixel whose driver bytes are 0x34 0x12.
    for (ImageFormat format : {ImageFormat::png, ImageFormat::pnm}) {
        const std::string path = temporaryName(std::string(imageFormatName(format)));
        DriverImage image;
        image.imageSpec = {1, 1, PixelKind::gray, 16, 300, 300};
        image.rows = {{0x34, 0x12}};
        {
            std::unique_ptr<FILE, FileCloser> stream(std::fopen(path.c_str(), "w+b"));
            std::string error;
            ASSERT_TRUE(writeImage(format, image, stream.get(), error)) << error;
        }
        std::ifstream file(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::remove(path.c_str());
        if (format == ImageFormat::pnm) {
            // The PNM file ends with its raw sample data, so its last two bytes must be 0x12 0x34.
            EXPECT_EQ(bytes.substr(bytes.size() - 2), std::string("\x12\x34", 2));
        } else {
            DecodedImage decoded;
            std::string error;
            // The bytes just read are written back to the same path and decoded as PNG, then the
            // file is removed again.
            std::ofstream(path, std::ios::binary) << bytes;
            ASSERT_TRUE(decodeImage(path, decoded, error)) << error;
            std::remove(path.c_str());
            EXPECT_EQ(decoded.at(0, 0), 0x1234);
        }
    }
}

// A full disk surfaces as a failed row or finish, never as success.
TEST(ImageWriter, FullDiskIsReportedAsFailure) {
    for (ImageFormat format : {ImageFormat::png, ImageFormat::tiff, ImageFormat::pnm}) {
        // Opening /dev/full succeeds, but every write to it fails with ENOSPC.
        std::unique_ptr<FILE, FileCloser> stream(std::fopen("/dev/full", "w+b"));
        ASSERT_TRUE(stream);
        const DriverImage image = makeDriverImage(PixelKind::color, 8);
        std::string error;
        // Each format must return false and leave a non-empty error.
        EXPECT_FALSE(writeImage(format, image, stream.get(), error)) << imageFormatName(format);
        EXPECT_FALSE(error.empty()) << imageFormatName(format);
    }
}

}  // namespace
}  // namespace kr4v::tool
