#pragma once
// The platform's message table: FormatMessage on Windows, strerror elsewhere.
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

struct SystemErrorText {
    std::optional<std::string> text;  // the system's text, usually ending in its own line break
    std::uint32_t lookupError = 0;    // the error of the failed look-up when text is empty
};

SystemErrorText LookUpSystemError(std::uint32_t code);

}  // namespace platform
