#pragma once
// The platform's message table: FormatMessage on Windows, strerror elsewhere.
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

struct SystemErrorText {
    std::optional<std::string> text;  // the system's text, one line ending in "\n" (never CR LF)
    std::uint32_t lookupError = 0;    // the error of the failed look-up when text is empty
};

SystemErrorText LookUpSystemError(std::uint32_t code);

}  // namespace platform
