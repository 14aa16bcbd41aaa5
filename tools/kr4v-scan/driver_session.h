#pragma once
// One connection to the scanner through the driver's exports: _Open when
// made, _Close when it ends.

#include <string>

namespace kr4v::tool {

// Thread-bound; the driver's exports must not be called concurrently.
class DriverSession {
public:
    DriverSession() = default;
    ~DriverSession();
    DriverSession(const DriverSession&) = delete;
    DriverSession& operator=(const DriverSession&) = delete;

    // _Open: opens the scanner and loads its firmware when it has none.
    bool open();
    void close();
    bool isOpen() const { return open_; }

    // The scanner's identification text (firmware id as hex digits), empty
    // when it gave none.
    std::string identification() const;
    // The driver's version, "major.minor".
    static std::string driverVersion();

private:
    bool open_ = false;
};

}  // namespace kr4v::tool
