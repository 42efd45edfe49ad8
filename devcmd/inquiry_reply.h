#pragma once
// Where the console tool and the viewer find things in an INQUIRY reply of the controller, and
// the one writer of its version text.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "devcmd/output.h"

namespace devcmd::inquiry {

// Bytes 36 to 51: the version text, four groups of four characters. It begins with the model tag.
inline constexpr std::size_t kVersionText = 36;
inline constexpr std::size_t kVersionTextEnd = 52;
inline constexpr std::size_t kVersionGroup = 4;

// Writes reply bytes [first, end) each as "%c" writes it (NUL bytes included), with `gap` before
// every group of four after the first. Bytes past the reply are not written.
void WriteVersionText(OutputSink& out, std::span<const std::uint8_t> reply, std::size_t first,
                      std::size_t end, std::string_view gap);

}  // namespace devcmd::inquiry
