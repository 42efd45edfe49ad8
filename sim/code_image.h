#pragma once
// The controller code that image files carry, in the form the simulated controller recognises.
// A 4 KiB section (the unit loaded into code RAM at XDATA 0xF000-0xFFFF) starts with a
// signature, its kind and the name of the image it was built for, and ends with a checksum
// word, so that a wrong section, a damaged one or one built for other flash is told apart.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

inline constexpr std::size_t kSectionSize = 0x1000;
inline constexpr std::size_t kCheckSectionOffset = 0x5000;  // ISP and block check program
inline constexpr std::size_t kBootSectionOffset = 0xC000;   // code started by TurnOnISP2
inline constexpr std::size_t kCodeImageSize = 0x10000;
inline constexpr std::size_t kCodeMemorySize = 0x4000;  // the controller's ROM, as R715_A0A.BIN holds it

enum class SectionKind : std::uint8_t {
    Check = 'C',       // the ISP / block check program (image offset 0x5000)
    Boot = 'B',        // the restart code (image offset 0xC000)
    NorService = 'N',  // the NOR service program ("W_NOR.bin")
};

struct SectionInfo {
    SectionKind kind;
    std::string imageName;
};

std::array<std::uint8_t, kSectionSize> BuildSection(SectionKind kind, std::string_view imageName);
std::optional<SectionInfo> RecognizeSection(std::span<const std::uint8_t> section);

// A firmware / code image of 64 KiB for the named file: the ROM copy, the firmware with its two
// sections, the build stamp (sim/image_stamp.h).
std::vector<std::uint8_t> BuildCodeImage(std::string_view imageName);
std::vector<std::uint8_t> BuildNorServiceImage();    // "W_NOR.bin", 4 KiB
std::uint8_t CodeMemoryByte(std::uint32_t address);  // the controller's code memory (ROM)

}  // namespace sim
