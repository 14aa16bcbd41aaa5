#pragma once
// The tool's lines on standard error: errors always, notes unless quiet.

#include <string>

namespace kr4v::tool {

void reportError(const std::string& message);
void reportNote(bool quiet, const std::string& message);
// Routes the driver's own messages to standard error under the tool's name.
void routeDriverMessages();

}  // namespace kr4v::tool
