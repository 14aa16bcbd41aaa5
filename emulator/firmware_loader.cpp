/*
 * Stores transferred blocks and starts the firmware when a size verifies against the stored block.
 */
#include "emulator/firmware_loader.h"

#include "emulator/firmware_image.h"

namespace kr4v::virt {

void FirmwareLoader::acceptBlock(uint32_t controlCode, const uint8_t* data, uint32_t length) {
    block_.assign(data, data + length);
    blockCode_ = controlCode;
    running_ = false;
    size_ = 0;
}

bool FirmwareLoader::acceptSize(uint32_t size) {
    // On failure the block stays for another try; success clears it, so a repeated size command is
    // refused.
    if (block_.empty() || size > block_.size() || !firmware::verifyImage(block_.data(), size))
        return false;
    size_ = size;
    running_ = true;
    block_.clear();
    return true;
}

}  // namespace kr4v::virt
