// Exit handlers and unloading run while the driver's threads still run.
#include "platform/process_end.h"

namespace kr4v::platform {

bool processEnding() { return false; }

}  // namespace kr4v::platform
