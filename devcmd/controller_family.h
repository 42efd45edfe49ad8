#pragma once
// Whether an INQUIRY reply names a controller of the supported family: both programs apply this
// one test (the viewer before it probes, the console tool before it writes).
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace devcmd {

// The model tag: the bytes from INQUIRY byte 36 up to the first zero byte or the end of the reply.
std::string_view ModelTagOf(std::span<const std::uint8_t> inquiry);

// The controller code the model tag names (0x713, 0x715, 0x712 or 0x740), or nothing when the tag
// lacks the family mark or names no model. A 0x715 tag may still be an R712 (told by XDATA).
std::optional<std::uint16_t> FamilyModelCode(std::span<const std::uint8_t> inquiry);

}  // namespace devcmd
