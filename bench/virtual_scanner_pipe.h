#pragma once
// A virtual scanner attached with its firmware running, its data pipe opened
// directly through the device port (no connection through the exports), for
// the benchmarks that drive the reader themselves.

#include <string>

#include "kr4vspi/kr4v_virtual.h"
#include "platform/device_port.h"

namespace kr4v::bench {

class VirtualScannerPipe {
public:
    // `name` tells this scanner's interface apart; `options` are added to
    // the virtual scanner's (firmware running, pattern stream).
    VirtualScannerPipe(const std::string& name, const std::string& options) {
        id_ = kr4v_virtual_attach(("name=" + name + ",firmware=1,pattern=1" + (options.empty() ? "" : "," + options)).c_str());
        for (const auto& entry : platform::listInterfaces(platform::kScannerInterfaceClass)) {
            if (entry.path.find("#" + name + "#" + std::to_string(id_) + "#") != std::string::npos)
                handle_ = platform::openPath((entry.path + "\\PIPE00").c_str(), true);
        }
    }
    ~VirtualScannerPipe() {
        platform::closeHandle(handle_);
        kr4v_virtual_detach(id_);
    }
    VirtualScannerPipe(const VirtualScannerPipe&) = delete;
    VirtualScannerPipe& operator=(const VirtualScannerPipe&) = delete;

    platform::Handle handle() const { return handle_; }

private:
    int id_ = -1;
    platform::Handle handle_ = platform::kInvalidHandle;
};

}  // namespace kr4v::bench
