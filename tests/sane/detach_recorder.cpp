// Built into the test builds of the back end, linked with
// --wrap=kr4v_virtual_detach: before each unplug, the virtual scanner's
// record is taken, kept for the test in this process and written to the
// file KR4V_SANE_VIRTUAL_RECORD names (for a front end in another process).
#include <cstdlib>
#include <fstream>

#include "emulator/virtual_scanner.h"
#include "kr4vspi/kr4v_port.h"
#include "virtual_record.h"

extern "C" int __real_kr4v_virtual_detach(int id);
extern "C" int __wrap_kr4v_virtual_detach(int id);

namespace kr4v::sane::testing {

namespace {

// A park still under way is let finish, so the record shows where the
// carriage came to rest.
constexpr uint64_t kRestWaitMs = 5000;

VirtualRecord take(const virt::VirtualScanner& scanner) {
    const uint64_t until = kr4v_port_now_ms() + kRestWaitMs;
    while (scanner.busy() && kr4v_port_now_ms() < until) kr4v_port_sleep_ms(10);
    VirtualRecord taken;
    taken.taken = true;
    taken.commands = scanner.commandCodes(virt::SubChannel::Commands);
    taken.blockCommands = scanner.commandCodes(virt::SubChannel::Blocks);
    const virt::ScannerSnapshot snapshot = scanner.snapshot();
    taken.scanStarted = snapshot.scanStarted;
    taken.streaming = snapshot.streaming;
    taken.carriageLine = snapshot.carriageLine;
    return taken;
}

}  // namespace

}  // namespace kr4v::sane::testing

extern "C" int __wrap_kr4v_virtual_detach(int id) {
    using namespace kr4v::sane::testing;
    if (const kr4v::virt::VirtualScanner* scanner = kr4v::virt::VirtualScanner::find(id)) {
        const VirtualRecord taken = take(*scanner);
        storeVirtualRecord(taken);
        if (const char* path = std::getenv("KR4V_SANE_VIRTUAL_RECORD")) {
            std::ofstream(path) << formatRecord(taken);
        }
    }
    return __real_kr4v_virtual_detach(id);
}
