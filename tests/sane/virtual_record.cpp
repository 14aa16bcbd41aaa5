/*
 * Keeps one process-wide VirtualRecord behind a mutex, so it can be stored, read back and cleared
 * from different threads. It also turns a record into "key: value" lines and back. formatRecord
 * writes the two command channels as hex lists and the other fields as plain values. parseRecord
 * reads those lines again, skipping lines without a colon and ignoring keys it does not know.
 */
#include "virtual_record.h"

#include <mutex>
#include <sstream>

namespace kr4v::sane::testing {

namespace {

std::mutex recordLock;
VirtualRecord record;

std::string hexList(const std::vector<uint8_t>& codes) {
    std::ostringstream text;
    text << std::hex;
    // int{code} keeps a uint8_t from streaming as a character; each code becomes a space and bare
    // hex digits, so {0x1a, 0x05} gives " 1a 5".
    for (uint8_t code : codes) text << ' ' << int{code};
    return text.str();
}

// Reads hex tokens until one fails to parse; a value above 0xff keeps only its low byte after the
// cast, so "1a 5" gives {0x1a, 0x05}.
std::vector<uint8_t> parseHexList(std::istream& text) {
    std::vector<uint8_t> codes;
    int code = 0;
    while (text >> std::hex >> code) codes.push_back(static_cast<uint8_t>(code));
    return codes;
}

}  // namespace

void storeVirtualRecord(const VirtualRecord& taken) {
    std::lock_guard lock(recordLock);
    record = taken;
}

VirtualRecord lastVirtualRecord() {
    std::lock_guard lock(recordLock);
    return record;
}

void clearVirtualRecord() {
    std::lock_guard lock(recordLock);
    record = {};
}

std::string formatRecord(const VirtualRecord& r) {
    std::ostringstream text;
    text << "commands:" << hexList(r.commands) << "\n";
    text << "block-commands:" << hexList(r.blockCommands) << "\n";
    // Without boolalpha the flags are written as 0 or 1, which is the form parseRecord reads back.
    text << "scan-started: " << r.scanStarted << "\n";
    text << "streaming: " << r.streaming << "\n";
    text << "carriage-line: " << r.carriageLine << "\n";
    return text.str();
}

VirtualRecord parseRecord(const std::string& text) {
    VirtualRecord r;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        const std::string key = line.substr(0, colon);
        std::istringstream value(line.substr(colon + 1));
        // Any line with a colon marks the record as taken, whatever its key.
        r.taken = true;
        if (key == "commands") r.commands = parseHexList(value);
        if (key == "block-commands") r.blockCommands = parseHexList(value);
        if (key == "scan-started") value >> r.scanStarted;
        if (key == "streaming") value >> r.streaming;
        if (key == "carriage-line") value >> r.carriageLine;
    }
    return r;
}

}  // namespace kr4v::sane::testing

