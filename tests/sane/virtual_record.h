#pragma once
// What the virtual scanner had seen when the back end unplugged it: built
// into the test builds of the back end, where the link routes
// kr4v_virtual_detach through a wrapper that takes this record first.

#include <cstdint>
#include <string>
#include <vector>

namespace kr4v::sane::testing {

struct VirtualRecord {
    bool taken = false;
    std::vector<uint8_t> commands;       // command codes on the command channel
    std::vector<uint8_t> blockCommands;  // command codes on the block channel
    bool scanStarted = false;
    bool streaming = false;
    double carriageLine = -1;  // once the carriage had come to rest
};

// The record of the last unplug in this process.
VirtualRecord lastVirtualRecord();
void clearVirtualRecord();
void storeVirtualRecord(const VirtualRecord& record);

// The record as text (one "key: value" a line), as written to the file
// that KR4V_SANE_VIRTUAL_RECORD names, and read back.
std::string formatRecord(const VirtualRecord& record);
VirtualRecord parseRecord(const std::string& text);

}  // namespace kr4v::sane::testing
