// The C entry points of kr4v_virtual.h. Nothing thrown inside the scanner
// crosses them.
#include "kr4vspi/kr4v_virtual.h"

#include "emulator/virtual_scanner.h"

extern "C" {

int kr4v_virtual_attach(const char* options) {
    try {
        return kr4v::virt::VirtualScanner::attach(options ? options : "");
    } catch (...) {
        return -1;
    }
}

int kr4v_virtual_detach(int id) {
    try {
        return kr4v::virt::VirtualScanner::detach(id) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

}
