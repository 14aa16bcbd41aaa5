/*
 * Loads a firmware image from a file or an in-memory record into a zero-filled 16384-byte buffer
 * and rounds its length to the bank's quantum. It sends the image in one block with the bank in
 * bits 15-14 of the length word, then reports the image size as user command 0x69. Every failing
 * step shows its own text and returns 0.
 */
#include "commands/firmware_download.h"

#include <algorithm>
#include <array>
#include <memory>

#include "commands/command_exchange.h"
#include "commands/firmware_file.h"
#include "commands/little_endian.h"
#include "commands/send_user_command.h"
#include "transport/control_channel.h"

namespace kr4v {
namespace {

using ImageBuffer = std::array<uint8_t, kFirmwareBufferBytes>;

constexpr uint32_t kBankZeroQuantum = 64;
constexpr uint32_t kBankQuantum = 4096;
constexpr unsigned kBankShift = 14;
constexpr std::size_t kRecordHeaderBytes = 4;

constexpr const char* kReadFailed = "ProcessDownloadFirmware().ReadFileFromAnyWhere() Fail!";
constexpr const char* kTransferFailed = "ProcessDownloadFirmware().ZQDownloadFirmware() Fail!";
constexpr const char* kSizeFailed =
    "ProcessDownloadFirmware().ProcessCommandSendUserCommand() Fail!";

struct Image {
    uint16_t bank = 0;
    uint32_t size = 0;
};

// Bank 3: the record {u16 bank, u16 length, bytes} names its own bank.
bool imageFromRecord(const uint8_t* record, ImageBuffer& buffer, Image& image) {
    if (!record) return false;
    const uint32_t length = getLe16(record + 2);
    // A record longer than the buffer is refused rather than copied; a zero length passes and
    // copies nothing.
    if (length > buffer.size()) return false;
    image.bank = getLe16(record);
    image.size = length;
    std::copy_n(record + kRecordHeaderBytes, length, buffer.begin());
    return true;
}

}  // namespace

uint32_t roundedFirmwareLength(uint16_t bank, uint32_t size) {
    const uint32_t quantum = bank == 0 ? kBankZeroQuantum : kBankQuantum;
    // Rounds up: 100 bytes give 128 in bank 0 and 4096 in bank 1, and an exact multiple stays as
    // it is.
    return (size + quantum - 1) / quantum * quantum;
}

int ProcessDownloadFirmware(CommandPort& port, const void* source, uint16_t bank) {
    auto buffer = std::make_unique<ImageBuffer>();  // zero-filled: the padding after the image
    Image image;
    // Bank 0xFF is mapped to 0 before the record check, so only an explicit 3 reads from memory.
    image.bank = bank == kDefaultFirmwareBank ? 0 : bank;
    if (image.bank == kFirmwareFromMemory) {
        if (!imageFromRecord(static_cast<const uint8_t*>(source), *buffer, image)) {
            reportCommandFailure(port, kReadFailed);
            return 0;
        }
    } else if (!ReadFileFromAnyWhere(static_cast<const char*>(source), buffer->data(),
                                     &image.size)) {
        reportCommandFailure(port, kReadFailed);
        return 0;
    }

    const uint32_t rounded = roundedFirmwareLength(image.bank, image.size);
    // The length word has 14 bits for the length; a longer image cannot be
    // described to the driver, so nothing is sent.
    if (rounded >= kFirmwareLengthLimit) {
        reportCommandFailure(port, kTransferFailed);
        return 0;
    }
    // Bank 1 with a rounded length of 8192 gives (1 << 14) | 8192 = 0x6000. Masking with 3 keeps
    // two bits, so bank 5 goes out as 1.
    const auto lengthWord = static_cast<uint16_t>(((image.bank & 3u) << kBankShift) | rounded);
    uint32_t sent = 0;
    if (!ZQDownloadFirmware(port.handle, port.kind, buffer->data(), lengthWord, &sent)) {
        reportCommandFailure(port, kTransferFailed);
        return 0;
    }

    std::array<uint8_t, 4> size{};
    // The size sent is the unrounded image length, low byte first.
    putLe32(size.data(), image.size);
    // The size command uses a copy of the port with messages off and fresh frames; a failure is
    // reported here under kSizeFailed.
    CommandPort sizePort = quietPort(port);
    if (!ProcessCommandSendUserCommand(sizePort, kFirmwareSizeCommand,
                                       size.data(), size.size(), nullptr, 0)) {
        reportCommandFailure(port, kSizeFailed);
        return 0;
    }
    return 1;
}

}  // namespace kr4v
