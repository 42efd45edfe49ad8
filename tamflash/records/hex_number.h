#pragma once
// The one number reader of the console tool: command-line values and settings values alike.
#include <cstdint>
#include <string_view>

namespace tamflash::records {

// Reads a hexadecimal number into a 16-bit accumulator. Stops at the end of the text, at the
// first "," or at the first lower-case "h". No prefix is understood and no character is
// rejected: every character becomes some digit value, so "412F", "412f" and "412Fh" all give
// 0x412F, and "10000" wraps to 0.
std::uint16_t ReadHexNumber(std::string_view text);

}  // namespace tamflash::records
