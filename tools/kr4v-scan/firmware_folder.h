#pragma once
// Where the driver looks for the scanner's firmware image: the folder that
// stands in for the system folder, with the image below it as
// system32/drivers/du4raz.aro.

#include <string>

namespace kr4v::tool {

// --system-folder when given; else the folder the build wrote the firmware
// image into, when it exists; else empty (the driver's installed default).
std::string chooseSystemFolder(const std::string& given);

// Hands the folder to the driver (empty: keep the driver's default).
void applySystemFolder(const std::string& folder);

// The firmware image below `folder`.
std::string firmwareImagePath(const std::string& folder);

}  // namespace kr4v::tool
