// The virtual scanner's firmware: the image the build generates, the loader's
// acceptance of whole images only, and the replug that loses it all.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "support/command_port_on.h"
#include "commands/firmware_download.h"
#include "commands/firmware_file.h"
#include "emulator/firmware_image.h"
#include "emulator/virtual_scanner.h"
#include "emulator/wire_client.h"
#include "kr4vspi/kr4v_host.h"
#include "kr4vspi/kr4v_virtual.h"

namespace kr4v::virt {
namespace {

using testing::WireClient;
using kr4v::testing::commandPortOn;

// Reads the whole file the build wrote under its system folder as raw bytes. A file that cannot be
// opened yields an empty vector, which the size check then reports.
std::vector<uint8_t> generatedImage() {
    std::ifstream file(std::string(KR4V_BUILD_SYSTEM_FOLDER) + "/system32/drivers/du4raz.aro", std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The command byte comes first, then a zero byte, then the size little-endian: 3000 (0x0BB8) goes
// out as 0xB8, 0x0B, 0x00, 0x00.
std::optional<testing::Frame> sendSize(WireClient& client, uint32_t size) {
    return client.exchange(SubChannel::Commands, {command::kFirmwareSize, 0, uint8_t(size), uint8_t(size >> 8),
                                                  uint8_t(size >> 16), uint8_t(size >> 24)});
}

// The built file must equal the in-memory builder's output byte for byte and pass verification.
// Rounded for bank 1, it must stay under 16384 bytes, the block size the oversized test shows
// being refused.
TEST(FirmwareTest, BuildWritesAVerifiedImageThatFitsOneBlock) {
    const std::vector<uint8_t> image = generatedImage();
    ASSERT_EQ(image.size(), firmware::kImageBytes);
    EXPECT_TRUE(firmware::verifyImage(image.data(), image.size()));
    EXPECT_EQ(image, firmware::buildImage());
    EXPECT_LT(roundedFirmwareLength(1, uint32_t(image.size())), 16384u);
}

struct DownloadCase {
    const char* name;
    size_t blockBytes;     // bytes transferred (image, zero padded)
    int alterAt;           // byte changed before the transfer, -1 none
    int64_t sizeDelta;     // size command = image size + delta
    bool transfer;         // the block transfer takes place
    // Decides four checks per case: the size answer, hasFirmware, byte 2 of the firmware-state
    // block and the later status answer.
    bool accepted;
};

// Only the two rows that send the whole unaltered image and announce its exact size expect
// acceptance; each other row breaks one of those conditions.
constexpr DownloadCase kDownloadCases[] = {
    {"whole image, bank-1 rounding", 4096, -1, 0, true, true},
    {"whole image, bank-0 rounding", 3008, -1, 0, true, true},
    {"truncated block", 2000, -1, 0, true, false},
    {"truncated image and size", 2999, -1, -1, true, false},
    {"altered body byte", 4096, 1500, 0, true, false},
    {"altered magic", 4096, 0, 0, true, false},
    {"size too large", 4096, -1, 4, true, false},
    {"size too small", 4096, -1, -4, true, false},
    {"no block transferred", 0, -1, 0, false, false},
};

TEST(FirmwareTest, LoaderRunsOnlyAWholeUnalteredImageOfTheAnnouncedSize) {
    for (const DownloadCase& c : kDownloadCases) {
        SCOPED_TRACE(c.name);
        // A fresh scanner for each case keeps the firmware and status of one case out of the next.
        AttachedScanner scanner;
        WireClient client(scanner.id());
        std::vector<uint8_t> block = firmware::buildImage();
        const uint32_t size = uint32_t(block.size());
        // The byte is altered before resizing, so its index refers to the full image; XOR with
        // 0x20 flips one bit. resize then truncates the block or pads it with zeros.
        if (c.alterAt >= 0) block[size_t(c.alterAt)] ^= 0x20;
        block.resize(c.blockBytes, 0);
        if (c.transfer) {
            ASSERT_TRUE(client.firmwareBlock(kFirmwareBlockBank1, block));
        }
        // The delta is added in 64 bits and cast to 32, so a delta of -4 announces four bytes
        // fewer than the image holds.
        const auto answer = sendSize(client, uint32_t(int64_t(size) + c.sizeDelta));
        ASSERT_TRUE(answer);
        EXPECT_EQ((*answer)[0], c.accepted ? kStatusAccepted : kStatusRefused);
        EXPECT_EQ(scanner->hasFirmware(), c.accepted);
        EXPECT_EQ((*client.block(block::kFirmwareState))[2], c.accepted ? kFirmwarePresent : 0x00);
        const auto status = client.exchange(SubChannel::Commands, {command::kStatus});
        EXPECT_EQ((*status)[0], c.accepted ? kStatusAccepted : kStatusRefused);
    }
}

// Bank 2 refuses a 16384-byte block but completes an empty one, so a zero-length transfer still
// counts as success.
TEST(FirmwareTest, OversizedBlockFailsTheTransfer) {
    AttachedScanner scanner;
    WireClient client(scanner.id());
    EXPECT_FALSE(client.firmwareBlock(kFirmwareBlockBank2, std::vector<uint8_t>(16384, 0)));
    EXPECT_TRUE(client.firmwareBlock(kFirmwareBlockBank2, std::vector<uint8_t>(0)));
}

// Points the system folder at the build output so that firmwareImagePath resolves to the generated
// file; it is cleared with nullptr at the end.
TEST(FirmwareTest, DriverDownloadOfTheGeneratedFileStartsTheFirmware) {
    kr4v_set_system_folder(KR4V_BUILD_SYSTEM_FOLDER);
    AttachedScanner scanner;
    WireClient client(scanner.id());
    const std::string path = firmwareImagePath();
    EXPECT_EQ(ProcessDownloadFirmware(commandPortOn(client.handle()), path.c_str(), 1), 1);
    EXPECT_TRUE(scanner->hasFirmware());
    EXPECT_EQ(scanner->snapshot().firmwareSize, firmware::kImageBytes);
    kr4v_set_system_folder(nullptr);
}

TEST(FirmwareTest, NewBlockRebootsIntoTheLoaderAndPowerCutKeepsTheFlag) {
    AttachedScanner scanner;
    WireClient client(scanner.id());
    ASSERT_TRUE(client.loadFirmware());
    // A new block sent while firmware runs drops that firmware.
    ASSERT_TRUE(client.firmwareBlock(kFirmwareBlockBank1, std::vector<uint8_t>(4096, 0)));
    EXPECT_FALSE(scanner->hasFirmware());
    ASSERT_TRUE(client.loadFirmware());
    scanner->setDriverFlag(0x55);
    // The firmware goes, but the driver flag written just before survives.
    scanner->loseFirmware();
    EXPECT_FALSE(scanner->hasFirmware());
    EXPECT_EQ(scanner->driverFlag(), 0x55);
}

TEST(FirmwareTest, ReplugForgetsFlagAndFirmware) {
    int id = kr4v_virtual_attach(nullptr);
    ASSERT_GE(id, 0);
    {
        // The client is scoped so that it is gone before the scanner is detached.
        WireClient client(id);
        ASSERT_TRUE(client.loadFirmware());
        client.exchange(SubChannel::DriverFlag, {flag::kSet, 0, 0x55});
        EXPECT_EQ(VirtualScanner::find(id)->driverFlag(), 0x55);
    }
    // The first detach returns 1 and a repeat returns 0; after that, find no longer knows the id.
    EXPECT_EQ(kr4v_virtual_detach(id), 1);
    EXPECT_EQ(kr4v_virtual_detach(id), 0);
    EXPECT_EQ(VirtualScanner::find(id), nullptr);

    // A new attachment starts with the driver flag and the firmware-state byte both zero. An
    // option string with an unknown key makes attach return -1.
    id = kr4v_virtual_attach("");
    ASSERT_GE(id, 0);
    WireClient client(id);
    EXPECT_EQ((*client.exchange(SubChannel::DriverFlag, {flag::kGet}))[1], 0x00);
    EXPECT_EQ((*client.block(block::kFirmwareState))[2], 0x00);
    EXPECT_EQ(kr4v_virtual_detach(id), 1);
    EXPECT_EQ(kr4v_virtual_attach("no-such-key=1"), -1);
}

}  // namespace
}  // namespace kr4v::virt
