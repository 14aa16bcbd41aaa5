// No kernel driver serves the scanner on this host: no interface is found
// and nothing opens. Scanners come only through attached back ends.
#include "platform/kernel_driver.h"

namespace kr4v::platform::kernel_driver {

std::vector<InterfaceEntry> listInterfaces(const char* /*interfaceClass*/) { return {}; }
Handle open(const char* /*path*/, bool /*overlapped*/) { return kInvalidHandle; }
bool close(Handle /*handle*/) { return false; }
bool control(Handle /*handle*/, uint32_t /*code*/, const void* /*in*/, uint32_t /*inLen*/,
             void* /*out*/, uint32_t /*outLen*/, uint32_t* returned) {
    if (returned) *returned = 0;
    return false;
}

struct Read::State {};
Read::Read() = default;
Read::~Read() = default;
bool Read::start(Handle /*handle*/, uint8_t* /*buffer*/, uint32_t /*length*/) { return false; }
bool Read::wait(uint32_t /*timeoutMs*/) { return true; }
bool Read::result(uint32_t* transferred) {
    if (transferred) *transferred = 0;
    return false;
}
void Read::cancel() {}
bool Read::inFlight() const { return false; }

}  // namespace kr4v::platform::kernel_driver
