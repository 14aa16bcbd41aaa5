#pragma once
// VirtualScanner: the virtual scanner attached for the lifetime of the
// object (link kr4v_virtual); unplug() detaches it earlier.

#include <string>

#include "kr4vspi/kr4v_virtual.h"

namespace kr4v::testing {

class VirtualScanner {
public:
    explicit VirtualScanner(const std::string& options) : id_(kr4v_virtual_attach(options.c_str())) {}
    ~VirtualScanner() { unplug(); }
    VirtualScanner(const VirtualScanner&) = delete;
    VirtualScanner& operator=(const VirtualScanner&) = delete;
    bool attached() const { return id_ >= 0; }
    void unplug() {
        if (id_ >= 0) kr4v_virtual_detach(id_);
        id_ = -1;
    }

private:
    int id_;
};

}  // namespace kr4v::testing
