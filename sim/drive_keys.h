#pragma once
// The secrets a drive's firmware holds: the two write-key pairs that WritePHYSectors must carry
// and the login constants (substitution table, mixing plan, check-byte addend). Every bench drive
// keeps its own copy in its directory, so a program with other keys is refused as a real
// drive refuses it.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace sim {

inline constexpr int kLoginChallengeSize = 21;  // challenge bytes the answer is computed from
inline constexpr int kLoginAnswerSize = 22;

struct DriveKeys {
    std::array<std::uint8_t, 2> writeKeyMaker07{};  // CDB bytes 1 and 9 on maker-0x07 flash
    std::array<std::uint8_t, 2> writeKeyOther{};    // the same bytes on other flash
    std::array<std::uint8_t, 256> loginTable{};
    // One triple per answer byte, in computation order: below 21 a challenge byte, 21 + k the
    // answer byte k computed before.
    std::array<std::array<std::uint8_t, 3>, kLoginAnswerSize> loginPlan{};
    std::uint8_t loginCheckAddend = 0;

    bool operator==(const DriveKeys&) const = default;
};

// The keys of a drive added without its own.
const DriveKeys& FactoryDriveKeys();

// The JSON form: an object with any of "writeKeyMaker07", "writeKeyOther" (two bytes each),
// "loginTable" (256 bytes), "loginPlan" (22 triples) and "loginCheckAddend"; what is missing
// keeps the factory value.
bool ParseDriveKeys(std::string_view jsonText, DriveKeys& out, std::string& error);
std::string DriveKeysJson(const DriveKeys& keys);

// The file a drive directory keeps its keys in; a directory without one holds the factory keys.
inline constexpr char kDriveKeysFile[] = "keys.json";
bool LoadDriveKeysFile(const std::filesystem::path& file, DriveKeys& out, std::string& error);
bool SaveDriveKeysFile(const std::filesystem::path& file, const DriveKeys& keys, std::string& error);

}  // namespace sim
