#pragma once
// Values the program shares with the controller firmware: the two write-key pairs of
// WritePHYSectors and the login constants. Built-in defaults can be replaced by a settings file
// (JSON, see README: "Device-layer settings"). They are never printed.
#include <array>
#include <cstdint>
#include <string>

namespace devcmd {

struct DeviceSettings {
    std::array<std::uint8_t, 2> writeKeyMaker07{};  // bytes 1 and 9 of WritePHYSectors when bMaker07
    std::array<std::uint8_t, 2> writeKeyOther{};    // the same bytes otherwise
    std::array<std::uint8_t, 256> loginTable{};     // substitution table of the login response
    // One triple per response byte, in computation order. A source index below 21 names a
    // challenge byte; 21 + k names response byte k, which an earlier triple must have computed.
    std::array<std::array<std::uint8_t, 3>, 22> loginPlan{};
    std::uint8_t loginCheckAddend = 0;  // added to form the check byte of the login exchange
};

inline constexpr int kLoginChallengeBytes = 21;
inline constexpr int kLoginResponseBytes = 22;

// The built-in defaults.
const DeviceSettings& DefaultDeviceSettings();

// The settings in force: the file named by DEVCMD_SETTINGS when set, else the built-in
// defaults. A file that cannot be read or is malformed gives one warning on standard error and
// the defaults stay in force. Loaded once per process.
const DeviceSettings& CurrentDeviceSettings();

// Parses a settings file; on failure returns false and says why in `error`.
bool LoadDeviceSettings(const std::string& path, DeviceSettings& out, std::string& error);

}  // namespace devcmd
