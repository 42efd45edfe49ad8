#pragma once
// The build stamp at the end of a 64 KiB code image, as the bench writes it into the images it
// makes and checks it: two byte sums (the loader part 0x0000-0x3FFF at 0xEFFC, the code part
// 0x4000-0xEFFB at 0xEFFE, both big-endian), the file name at 0xFFD0 (15 bytes) and the date as
// five big-endian words at 0xFFE0 (year, month, day, hour eight ahead of UTC, minute).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace sim {

inline constexpr std::size_t kStampedImageSize = 0x10000;

struct StampFields {
    std::string name;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
};

void StampCodeImage(std::span<std::uint8_t, kStampedImageSize> image, const StampFields& stamp);

// True when both stored sums match the image's bytes.
bool StampSumsMatch(std::span<const std::uint8_t, kStampedImageSize> image);
StampFields ReadStamp(std::span<const std::uint8_t, kStampedImageSize> image);

}  // namespace sim
