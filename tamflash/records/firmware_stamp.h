#pragma once
// The build stamp of a 64 KiB firmware image: two code checksums, the image's file name and its
// date. The checksum utility writes it; the information readout and the controller read it.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace tamflash::records::stamp {

inline constexpr std::size_t kImageSize = 0x10000;
// The loader part of an image; the combined image takes it from the loader file.
inline constexpr std::size_t kLoaderSize = 0x4000;

// The first checksum covers the loader part, bytes 0x0000-0x3FFF, as its log line
// "checksum(0--0x4000)" says; the second covers the code part, 0x4000-0xEFFB. Together they
// cover everything before the two checksum words.
inline constexpr std::size_t kFirstSumBegin = 0x0000;
inline constexpr std::size_t kFirstSumEnd = 0x4000;
inline constexpr std::size_t kSecondSumBegin = 0x4000;
inline constexpr std::size_t kSecondSumEnd = 0xEFFC;

inline constexpr std::size_t kFirstChecksum = 0xEFFC;   // big-endian
inline constexpr std::size_t kSecondChecksum = 0xEFFE;  // big-endian
inline constexpr std::size_t kName = 0xFFD0;
inline constexpr std::size_t kNameLength = 15;
inline constexpr std::size_t kYear = 0xFFE0;  // then month, day, hour, minute: big-endian words
inline constexpr std::size_t kMonth = 0xFFE2;
inline constexpr std::size_t kDay = 0xFFE4;
inline constexpr std::size_t kHour = 0xFFE6;
inline constexpr std::size_t kMinute = 0xFFE8;

// Hours are stored 8 ahead of UTC, without a carry into the day (hours 24 to 31 occur).
inline constexpr int kHourOffset = 8;

// 16-bit byte sum (carries dropped) of bytes [begin, end) of `image`; bytes beyond the image
// count as absent.
std::uint16_t ByteSum16(std::span<const std::uint8_t> image, std::size_t begin, std::size_t end);

// The first checksum of a stamped image: the byte sum of its loader part 0x0000-0x3FFF.
inline std::uint16_t FirmwareStampChecksum(std::span<const std::uint8_t> image) {
    return ByteSum16(image, kFirstSumBegin, kFirstSumEnd);
}
// The second checksum: the byte sum of the code part 0x4000-0xEFFB.
inline std::uint16_t FirmwareCodeChecksum(std::span<const std::uint8_t> image) {
    return ByteSum16(image, kSecondSumBegin, kSecondSumEnd);
}

struct StampDate {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;  // already 8 ahead of UTC
    int minute = 0;
};

// Writes both checksums, the name (at most 15 bytes; a shorter name is followed by zeros up to
// the field's end) and the date into a 64 KiB image. Byte 0xFFDF is left as it is.
void StampImage(std::span<std::uint8_t, kImageSize> image, std::string_view name, const StampDate& date);

// The date of a stamp from a file time in 100-ns intervals since 1601-01-01 UTC.
StampDate StampDateFromFileTime(std::uint64_t fileTime);

}  // namespace tamflash::records::stamp
