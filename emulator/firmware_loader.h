// The scanner's boot loader: it keeps the last firmware block the driver
// transferred and starts the firmware only when the size command that
// follows names a whole, unaltered image inside that block.
#ifndef KR4V_EMULATOR_FIRMWARE_LOADER_H
#define KR4V_EMULATOR_FIRMWARE_LOADER_H

#include <cstdint>
#include <vector>

namespace kr4v::virt {

class FirmwareLoader {
public:
    // A block transfer replaces any earlier block and stops running firmware
    // (the scanner reboots into its loader to take it).
    void acceptBlock(uint32_t controlCode, const uint8_t* data, uint32_t length);
    // Size command 0x69: true (and the firmware runs) when `size` bytes of
    // the block form a verified image.
    bool acceptSize(uint32_t size);
    void start() { running_ = true; }
    void lose() { running_ = false; }

    bool running() const { return running_; }
    uint32_t size() const { return running_ ? size_ : 0; }
    uint32_t blockCode() const { return blockCode_; }

private:
    std::vector<uint8_t> block_;
    uint32_t blockCode_ = 0;
    uint32_t size_ = 0;
    bool running_ = false;
};

}  // namespace kr4v::virt

#endif
