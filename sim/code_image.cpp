#include "sim/code_image.h"

#include <algorithm>
#include <cstring>

#include "devcmd/byte_order.h"
#include "sim/image_stamp.h"

namespace sim {

namespace {

constexpr char kSignature[8] = {'R', 't', 'f', 'f', 'C', 'o', 'd', 'e'};
constexpr std::size_t kKindOffset = 8;
constexpr std::size_t kNameOffset = 9;
constexpr std::size_t kSectionNameSize = 15;

// A small deterministic generator for filler bytes, seeded from a name.
std::uint32_t Seed(std::string_view text, std::uint32_t salt) {
    std::uint32_t h = 2166136261u ^ salt;
    for (char c : text) {
        h = (h ^ static_cast<std::uint8_t>(c)) * 16777619u;
    }
    return h;
}

std::uint8_t NextByte(std::uint32_t& state) {
    state = state * 1103515245u + 12345u;
    return static_cast<std::uint8_t>(state >> 16);
}

std::uint16_t WordSum(std::span<const std::uint8_t> bytes) {
    std::uint16_t sum = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        sum = static_cast<std::uint16_t>(sum + devcmd::Be16(&bytes[i]));
    }
    return sum;
}

}  // namespace

std::array<std::uint8_t, kSectionSize> BuildSection(SectionKind kind, std::string_view imageName) {
    std::array<std::uint8_t, kSectionSize> s{};
    std::uint32_t state = Seed(imageName, static_cast<std::uint8_t>(kind));
    for (std::uint8_t& b : s) {
        b = NextByte(state);
    }
    std::memcpy(s.data(), kSignature, sizeof kSignature);
    s[kKindOffset] = static_cast<std::uint8_t>(kind);
    std::fill_n(s.begin() + kNameOffset, kSectionNameSize, std::uint8_t{0});
    std::memcpy(s.data() + kNameOffset, imageName.data(), std::min(imageName.size(), kSectionNameSize));
    s[kSectionSize - 2] = 0;
    s[kSectionSize - 1] = 0;
    devcmd::PutBe16(&s[kSectionSize - 2], static_cast<std::uint16_t>(0x10000 - WordSum(s)));
    return s;
}

std::optional<SectionInfo> RecognizeSection(std::span<const std::uint8_t> section) {
    if (section.size() < kSectionSize || std::memcmp(section.data(), kSignature, sizeof kSignature) != 0) {
        return std::nullopt;
    }
    if (WordSum(section.first(kSectionSize)) != 0) {
        return std::nullopt;
    }
    const auto kind = static_cast<SectionKind>(section[kKindOffset]);
    if (kind != SectionKind::Check && kind != SectionKind::Boot && kind != SectionKind::NorService) {
        return std::nullopt;
    }
    const char* name = reinterpret_cast<const char*>(section.data() + kNameOffset);
    return SectionInfo{kind, std::string(name, strnlen(name, kSectionNameSize))};
}

std::uint8_t CodeMemoryByte(std::uint32_t address) {
    // A fixed ROM image: recognisable 8051-style code bytes, the same on every controller.
    std::uint32_t x = address * 2654435761u;
    x ^= x >> 13;
    return static_cast<std::uint8_t>(x ^ (address >> 8));
}

std::vector<std::uint8_t> BuildCodeImage(std::string_view imageName) {
    std::vector<std::uint8_t> image(kCodeImageSize);
    for (std::uint32_t a = 0; a < kCodeMemorySize; ++a) {
        image[a] = CodeMemoryByte(a);
    }
    std::uint32_t state = Seed(imageName, 0xF1);
    for (std::size_t a = kCodeMemorySize; a < image.size(); ++a) {
        image[a] = NextByte(state);
    }
    const auto check = BuildSection(SectionKind::Check, imageName);
    const auto boot = BuildSection(SectionKind::Boot, imageName);
    std::copy(check.begin(), check.end(), image.begin() + kCheckSectionOffset);
    std::copy(boot.begin(), boot.end(), image.begin() + kBootSectionOffset);

    // The stamp the offline checksum utility writes: two sums, the name and the build date.
    StampCodeImage(std::span<std::uint8_t, kStampedImageSize>(image.data(), kStampedImageSize),
                   StampFields{std::string(imageName), 2026, 1, 15, 18, 30});
    return image;
}

std::vector<std::uint8_t> BuildNorServiceImage() {
    const auto s = BuildSection(SectionKind::NorService, "W_NOR.bin");
    return {s.begin(), s.end()};
}

}  // namespace sim
