// Firmware download: the block sent through the driver (length word, code,
// padding), the size command, the image sources and every refusal.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <numeric>

#include "support/command_port_on.h"
#include "command_fixture.h"
#include "commands/firmware_download.h"
#include "commands/firmware_file.h"

namespace kr4v::testing {
namespace {

namespace fs = std::filesystem;

// The control code the firmware block travels on, one per bank.
constexpr uint32_t kBank0Block = 0x228024;
constexpr uint32_t kBank1Block = 0x22802C;
constexpr uint32_t kBank2Block = 0x228034;

std::vector<uint8_t> imageOf(std::size_t size) {
    std::vector<uint8_t> image(size);
    // i × 7 + 1, truncated to a byte, so neighbouring bytes differ and any shifted or truncated
    // copy fails the comparisons.
    for (std::size_t i = 0; i < size; ++i) image[i] = static_cast<uint8_t>(i * 7 + 1);
    return image;
}

// A private system folder holding system32/drivers/du4raz.aro.
class FirmwareFixture : public CommandFixture {
protected:
    void SetUp() override {
        CommandFixture::SetUp();
        // The folder name joins the run's random seed and the test name, so each test gets its own
        // directory. Any leftover is removed first.
        folder = fs::temp_directory_path() /
                 ("kr4v-firmware-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                  "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        kr4v_set_system_folder(folder.string().c_str());
    }
    void TearDown() override {
        // The library is pointed away from the folder before it is deleted.
        kr4v_set_system_folder(nullptr);
        fs::remove_all(folder);
        CommandFixture::TearDown();
    }

    // Writes system32/drivers/du4raz.aro under the private folder, replacing any earlier image.
    void writeImage(const std::vector<uint8_t>& bytes) {
        const fs::path drivers = folder / "system32" / "drivers";
        fs::create_directories(drivers);
        std::ofstream(drivers / "du4raz.aro", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // Mode 0 by default, so failures post messages only in tests that pass mode 2.
    int download(uint16_t bank, int32_t mode = 0) {
        const std::string path = firmwareImagePath();
        return ProcessDownloadFirmware(commandPortOn(handle, mode), path.c_str(), bank);
    }

    // The one firmware block the driver was given, with its code.
    std::pair<uint32_t, std::vector<uint8_t>> blockSent() const {
        // Collects the writes on any of the three bank codes and expects exactly one.
        std::vector<std::pair<uint32_t, std::vector<uint8_t>>> blocks;
        for (const auto& call : device.controlCalls()) {
            if (call.code == kBank0Block || call.code == kBank1Block || call.code == kBank2Block)
                blocks.emplace_back(call.code, call.input);
        }
        EXPECT_EQ(blocks.size(), 1u);
        return blocks.empty() ? std::pair<uint32_t, std::vector<uint8_t>>{} : blocks.front();
    }

    fs::path folder;
};

TEST_F(FirmwareFixture, WorkedExampleBank1) {
    // A 3000-byte image for bank 1 is sent as a 4096-byte block, zero-padded after the image.
    const auto image = imageOf(3000);
    writeImage(image);
    ASSERT_EQ(download(1), 1);
    const auto [code, block] = blockSent();
    EXPECT_EQ(code, kBank1Block);
    ASSERT_EQ(block.size(), 4096u);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), block.begin()));
    EXPECT_TRUE(std::all_of(block.begin() + 3000, block.end(), [](uint8_t b) { return b == 0; }));
    // The size command is user command 0x69 carrying 3000 as a little-endian 32-bit value: 0x0BB8
    // gives B8 0B 00 00.
    EXPECT_EQ(onlyFrame(), frameOf({0x69, 1, 0xB8, 0x0B, 0x00, 0x00}));
    // The block goes first, then the size.
    EXPECT_EQ(device.controlCalls().front().code, kBank1Block);
}

// Bank 1 and bank 2 pad to multiples of 4096, while bank 0 and 0xFF pad to multiples of 64 (100 →
// 128). The largest images that still pass are 12288 on bank 1 and 16320 on bank 0.
TEST_F(FirmwareFixture, BankChoosesCodeAndRounding) {
    struct Case {
        const char* name;
        uint16_t bank;
        std::size_t size;
        uint32_t code;
        std::size_t sent;
    };
    const Case cases[] = {
        {"bank 1, exactly 4096", 1, 4096, kBank1Block, 4096},
        {"bank 1, largest", 1, 12288, kBank1Block, 12288},
        {"bank 0 rounds to 64", 0, 100, kBank0Block, 128},
        {"bank 0, largest", 0, 16320, kBank0Block, 16320},
        {"bank 0xFF is bank 0", 0xFF, 100, kBank0Block, 128},
        {"bank 2 rounds to 4096", 2, 1, kBank2Block, 4096},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        device.clearControlCalls();
        writeImage(imageOf(c.size));
        ASSERT_EQ(download(c.bank), 1);
        const auto [code, block] = blockSent();
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(block.size(), c.sent);
        const auto size = static_cast<uint32_t>(c.size);
        // The size command carries the image's own length, not the padded block length.
        EXPECT_EQ(onlyFrame(), frameOf({0x69, 1, uint8_t(size), uint8_t(size >> 8), 0, 0}));
    }
}

// An image whose padded size would reach 16384 (12289 on bank 1, 16321 on bank 0), or that is
// longer than the buffer, returns 0 before any control call.
TEST_F(FirmwareFixture, ImagesThatCannotBeDescribedAreRefusedBeforeSending) {
    struct Case {
        const char* name;
        uint16_t bank;
        std::size_t size;
    };
    const Case cases[] = {
        {"bank 1 rounds to 16384", 1, 12289},
        {"bank 0 rounds to 16384", 0, 16321},
        {"file longer than the buffer", 1, 20000},
        {"file longer than the buffer, bank 0", 0, 20000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        device.clearControlCalls();
        writeImage(imageOf(c.size));
        EXPECT_EQ(download(c.bank), 0);
        EXPECT_TRUE(device.controlCalls().empty());
    }
}

TEST_F(FirmwareFixture, MissingOrEmptyFileSendsNothing) {
    // A missing file and an empty file both fail in the read step, and each posts the same message
    // in mode 2.
    EXPECT_EQ(download(1, 2), 0);
    writeImage({});
    EXPECT_EQ(download(1, 2), 0);
    EXPECT_TRUE(device.controlCalls().empty());
    ASSERT_EQ(messages.size(), 2u);
    for (const auto& m : messages) {
        EXPECT_EQ(m.text, "ProcessDownloadFirmware().ReadFileFromAnyWhere() Fail!");
        EXPECT_EQ(m.caption, "VIZ.LIB");
    }
}

TEST_F(FirmwareFixture, RefusedTransferSkipsTheSizeCommand) {
    writeImage(imageOf(3000));
    // If the block transfer fails, the size command is never written, and the message names the
    // transfer step.
    device.failControlCode(kBank1Block);
    EXPECT_EQ(download(1, 2), 0);
    EXPECT_TRUE(framesWritten().empty());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "ProcessDownloadFirmware().ZQDownloadFirmware() Fail!");
}

TEST_F(FirmwareFixture, RefusedSizeCommandFailsWithOneMessage) {
    writeImage(imageOf(3000));
    // A refused size command posts one message in mode 2. The same refusal in mode 0 posts
    // nothing.
    device.queueStatus(2);
    EXPECT_EQ(download(1, 2), 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "ProcessDownloadFirmware().ProcessCommandSendUserCommand() Fail!");
    messages.clear();
    device.queueStatus(2);
    EXPECT_EQ(download(1, 0), 0);
    EXPECT_TRUE(messages.empty());
}

TEST_F(FirmwareFixture, InMemoryRecordNamesItsBank) {
    const auto image = imageOf(100);
    // The record starts with two little-endian 16-bit words, the bank (2) and the length (100),
    // followed by the image.
    std::vector<uint8_t> record{2, 0, 100, 0};
    record.insert(record.end(), image.begin(), image.end());
    // Called with bank argument 3, the record's own bank word picks the control code, and bank 2
    // pads the 100 bytes to 4096.
    ASSERT_EQ(ProcessDownloadFirmware(commandPortOn(handle), record.data(), 3), 1);
    const auto [code, block] = blockSent();
    EXPECT_EQ(code, kBank2Block);
    ASSERT_EQ(block.size(), 4096u);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), block.begin()));
    EXPECT_EQ(onlyFrame(), frameOf({0x69, 1, 100, 0, 0, 0}));
}

TEST_F(FirmwareFixture, InMemoryRecordLongerThanTheBufferIsRefused) {
    // The length word 0x4001 is 16385, one byte more than the buffer holds, so nothing is sent.
    std::vector<uint8_t> record{0, 0, 0x01, 0x40};  // 16385 bytes claimed
    record.resize(4 + 16385, 0x5A);
    EXPECT_EQ(ProcessDownloadFirmware(commandPortOn(handle), record.data(), 3), 0);
    EXPECT_TRUE(device.controlCalls().empty());
}

TEST_F(FirmwareFixture, PathBelowALongSystemFolder) {
    // Far longer than a fixed 100-byte path buffer would hold (and, on
    // Windows, within the 260 characters of its ANSI file calls).
#ifdef _WIN32
    constexpr size_t kPart = 60;
#else
    // Each path part is 120 characters off Windows and 60 on it, so two parts stay under the
    // Windows limit.
    constexpr size_t kPart = 120;
#endif
    folder /= std::string(kPart, 'f');
    folder /= std::string(kPart, 'g');
    kr4v_set_system_folder(folder.string().c_str());
    // The image path is the system folder followed by system32/drivers/du4raz.aro, however long
    // the folder is.
    EXPECT_EQ(firmwareImagePath(), (folder / "system32" / "drivers" / "du4raz.aro").string());
    writeImage(imageOf(3000));
    EXPECT_EQ(download(1), 1);
    // Removes the grandparent of folder, taking both long parts with it.
    fs::remove_all(folder.parent_path().parent_path());
}

TEST(ReadFileFromAnyWhere, ReadsAtMost16384BytesIntoTheBuffer) {
    const fs::path file = fs::temp_directory_path() / "kr4v-read-any-where.bin";
    const auto bytes = imageOf(20000);
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), 20000);
    // The buffer has 16 guard bytes past 16384, filled with 0xEE, to catch any write beyond the
    // limit.
    std::vector<uint8_t> buffer(16384 + 16, 0xEE);
    uint32_t count = 0;
    // A 20000-byte file fills only the first 16384 bytes and reports 16384 as its count.
    EXPECT_EQ(ReadFileFromAnyWhere(file.string().c_str(), buffer.data(), &count), 1);
    EXPECT_EQ(count, 16384u);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 16384, bytes.begin()));
    EXPECT_TRUE(std::all_of(buffer.begin() + 16384, buffer.end(), [](uint8_t b) { return b == 0xEE; }));
    fs::remove(file);
    // Once the file is gone, the read returns 0.
    EXPECT_EQ(ReadFileFromAnyWhere(file.string().c_str(), buffer.data(), &count), 0);
}

}  // namespace
}  // namespace kr4v::testing
