#include "devcmd/controller_family.h"

#include <array>

#include "devcmd/inquiry_reply.h"

namespace devcmd {

namespace {

constexpr std::string_view kFamilyMark = "Rtff";

struct ModelTag {
    std::string_view tag;
    std::string_view altTag;
    std::uint16_t code;
};

// Tested in this order; the first row whose tag appears wins.
constexpr std::array<ModelTag, 4> kModelTags = {{
    {"R713", "0713", 0x713},
    {"R715", "0715", 0x715},
    {"R712", "0712", 0x712},
    {"R740", "0740", 0x740},
}};

}  // namespace

std::string_view ModelTagOf(std::span<const std::uint8_t> reply) {
    if (reply.size() <= inquiry::kVersionText) {
        return {};
    }
    const auto* begin = reinterpret_cast<const char*>(reply.data()) + inquiry::kVersionText;
    std::size_t n = 0;
    while (inquiry::kVersionText + n < reply.size() && begin[n] != '\0') {
        ++n;
    }
    return {begin, n};
}

std::optional<std::uint16_t> FamilyModelCode(std::span<const std::uint8_t> inquiry) {
    // The tag bytes are ASCII in every supported drive; they are compared as bytes.
    const std::string_view tag = ModelTagOf(inquiry);
    if (tag.find(kFamilyMark) == std::string_view::npos) {
        return std::nullopt;
    }
    for (const ModelTag& row : kModelTags) {
        if (tag.find(row.tag) != std::string_view::npos || tag.find(row.altTag) != std::string_view::npos) {
            return row.code;
        }
    }
    return std::nullopt;
}

}  // namespace devcmd
