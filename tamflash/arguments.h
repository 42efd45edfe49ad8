#pragma once
// Command-line values of a command: words 3 to 5, read as hexadecimal numbers.
#include <cstddef>
#include <cstdint>

#include "tamflash/context.h"

namespace tamflash {

// Word numbers of the command values.
inline constexpr std::size_t kFirstValue = 3;
inline constexpr std::size_t kSecondValue = 4;
inline constexpr std::size_t kThirdValue = 5;

// True when the command line has word `index`.
bool HasWord(const Context& ctx, std::size_t index);

// Word `index` read by the hexadecimal number reader (16 bits, stops at ',' or 'h'); 0 when the
// word is absent.
std::uint16_t WordAsHex(const Context& ctx, std::size_t index);

// Word `index` as a hexadecimal number, or `fallback` when the word is absent.
std::uint16_t WordAsHexOr(const Context& ctx, std::size_t index, std::uint16_t fallback);

// True when words up to `lastIndex` are present. Otherwise prints the standard message for a
// missing argument, with `usage` naming the values the switch takes (for example
// "address Number"), and returns false: the command must then end without sending anything.
bool RequireWords(Context& ctx, std::size_t lastIndex, const char* usage);

}  // namespace tamflash
