#include "sim/image_stamp.h"

#include <algorithm>
#include <cstring>

namespace sim {

namespace {

constexpr std::size_t kLoaderEnd = 0x4000;
constexpr std::size_t kCodeEnd = 0xEFFC;
constexpr std::size_t kLoaderSum = 0xEFFC;
constexpr std::size_t kCodeSum = 0xEFFE;
constexpr std::size_t kName = 0xFFD0;
constexpr std::size_t kStampNameSize = 15;
constexpr std::size_t kDate = 0xFFE0;

std::uint16_t ByteSum(std::span<const std::uint8_t> bytes, std::size_t begin, std::size_t end) {
    std::uint16_t sum = 0;
    for (std::size_t i = begin; i < end; ++i) {
        sum = static_cast<std::uint16_t>(sum + bytes[i]);
    }
    return sum;
}

void PutWord(std::span<std::uint8_t> bytes, std::size_t at, int value) {
    bytes[at] = static_cast<std::uint8_t>(value >> 8);
    bytes[at + 1] = static_cast<std::uint8_t>(value);
}

int Word(std::span<const std::uint8_t> bytes, std::size_t at) {
    return (bytes[at] << 8) | bytes[at + 1];
}

}  // namespace

void StampCodeImage(std::span<std::uint8_t, kStampedImageSize> image, const StampFields& stamp) {
    PutWord(image, kLoaderSum, ByteSum(image, 0, kLoaderEnd));
    PutWord(image, kCodeSum, ByteSum(image, kLoaderEnd, kCodeEnd));
    std::fill_n(image.begin() + kName, kStampNameSize, std::uint8_t{0});
    std::copy_n(stamp.name.begin(), std::min(stamp.name.size(), kStampNameSize), image.begin() + kName);
    const int date[5] = {stamp.year, stamp.month, stamp.day, stamp.hour, stamp.minute};
    for (std::size_t i = 0; i < 5; ++i) {
        PutWord(image, kDate + 2 * i, date[i]);
    }
}

bool StampSumsMatch(std::span<const std::uint8_t, kStampedImageSize> image) {
    return Word(image, kLoaderSum) == ByteSum(image, 0, kLoaderEnd) &&
           Word(image, kCodeSum) == ByteSum(image, kLoaderEnd, kCodeEnd);
}

StampFields ReadStamp(std::span<const std::uint8_t, kStampedImageSize> image) {
    StampFields s;
    const char* name = reinterpret_cast<const char*>(image.data() + kName);
    s.name.assign(name, strnlen(name, kStampNameSize));
    s.year = Word(image, kDate);
    s.month = Word(image, kDate + 2);
    s.day = Word(image, kDate + 4);
    s.hour = Word(image, kDate + 6);
    s.minute = Word(image, kDate + 8);
    return s;
}

}  // namespace sim
