#include "platform/console_attach.h"

namespace platform {

// A program started from a terminal has its streams from the start.
void UseParentConsole() {}

}  // namespace platform
