#include <cstring>

#include "platform/system_error.h"

namespace platform {

SystemErrorText LookUpSystemError(std::uint32_t code) {
    // The system's text ends in a line break, as the Windows message table's does.
    return {std::string(std::strerror(static_cast<int>(code))) + "\n", 0};
}

}  // namespace platform
