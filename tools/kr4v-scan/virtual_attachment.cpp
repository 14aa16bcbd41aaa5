/*
 * Owns one virtual-scanner attachment by driver id and detaches it on destruction or replacement;
 * also builds the attach option text.
 */
#include "virtual_attachment.h"

#include <kr4vspi/kr4v_virtual.h>

namespace kr4v::tool {

std::optional<VirtualAttachment> VirtualAttachment::attach(const std::string& options) {
    const int id = kr4v_virtual_attach(options.c_str());
    if (id < 0) return std::nullopt;
    return VirtualAttachment(id);
}

VirtualAttachment& VirtualAttachment::operator=(VirtualAttachment&& other) noexcept {
    if (this != &other) {
        // Detach the scanner already held first; -1 marks the moved-from object so its destructor
        // skips detaching.
        if (id_ >= 0) kr4v_virtual_detach(id_);
        id_ = other.id_;
        other.id_ = -1;
    }
    return *this;
}

VirtualAttachment::~VirtualAttachment() {
    if (id_ >= 0) kr4v_virtual_detach(id_);
}

std::string virtualScannerOptions(const std::string& options, const std::string& document) {
    if (document.empty()) return options;
    const std::string documentOption = "document=" + document;
    // For example, options "a=1" and document "x" give "a=1,document=x".
    return options.empty() ? documentOption : options + "," + documentOption;
}

}  // namespace kr4v::tool
