#pragma once
// The built-in virtual scanner, plugged into the driver's device port for
// as long as this object lives.

#include <optional>
#include <string>

namespace kr4v::tool {

// Move-only; thread-bound.
class VirtualAttachment {
public:
    // Attaches a virtual scanner with `options` (comma-separated key=value);
    // nullopt when the scanner refuses them.
    static std::optional<VirtualAttachment> attach(const std::string& options);

    VirtualAttachment(VirtualAttachment&& other) noexcept : id_(other.id_) { other.id_ = -1; }
    VirtualAttachment& operator=(VirtualAttachment&& other) noexcept;
    VirtualAttachment(const VirtualAttachment&) = delete;
    ~VirtualAttachment();

private:
    explicit VirtualAttachment(int id) : id_(id) {}
    int id_;
};

// The virtual scanner's option text: the --virtual options, plus the
// document when --document names one.
std::string virtualScannerOptions(const std::string& options, const std::string& document);

}  // namespace kr4v::tool
