#include "driver_session.h"

#include <kr4vspi/kr4vspi.h>

#include <cctype>

namespace kr4v::tool {

namespace {
// Bytes 32-35 of the info block hold the firmware id as hexadecimal text.
constexpr size_t kIdOffset = 32;
constexpr size_t kIdLength = 4;
}  // namespace

DriverSession::~DriverSession() { close(); }

bool DriverSession::open() {
    close();
    open_ = kr4v_open() == 1;
    if (!open_) kr4v_close();  // a failed open may still hold the pipe
    return open_;
}

void DriverSession::close() {
    if (!open_) return;
    kr4v_close();
    open_ = false;
}

std::string DriverSession::identification() const {
    DeviceInfoRecord record{};
    if (!open_ || GetDeviceInfo(&record) != 1 || record.infoBlock == nullptr) return {};
    std::string id;
    for (size_t i = kIdOffset; i < kIdOffset + kIdLength && record.infoBlock[i] != 0; ++i) {
        if (std::isxdigit(record.infoBlock[i]) == 0) return {};
        id.push_back(static_cast<char>(record.infoBlock[i]));
    }
    return id;
}

std::string DriverSession::driverVersion() {
    VersionInfoRecord record{};
    GetVersionInfo(&record);
    return std::to_string(record.major) + "." + std::to_string(record.minor);
}

}  // namespace kr4v::tool
