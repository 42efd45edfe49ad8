#include "devcmd/device_settings.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

namespace devcmd {

namespace {

DeviceSettings MakeDefaults() {
    DeviceSettings s;
    s.writeKeyMaker07 = {0x5A, 0xA5};
    s.writeKeyOther = {0x3C, 0xC3};
    // An odd multiplier modulo 256 is a permutation; the XOR keeps it one.
    for (int i = 0; i < 256; ++i) {
        s.loginTable[static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(((i * 0x6D + 0x3B) & 0xFF) ^ 0xA5);
    }
    // Each response byte mixes two challenge bytes with the response byte computed before it
    // (the first one with the last challenge byte).
    for (int k = 0; k < kLoginResponseBytes; ++k) {
        auto& t = s.loginPlan[static_cast<std::size_t>(k)];
        t[0] = static_cast<std::uint8_t>(k % kLoginChallengeBytes);
        t[1] = static_cast<std::uint8_t>((k * 5 + 3) % kLoginChallengeBytes);
        t[2] = static_cast<std::uint8_t>(k == 0 ? kLoginChallengeBytes - 1 : kLoginChallengeBytes + k - 1);
    }
    s.loginCheckAddend = 0x5A;
    return s;
}

template <std::size_t N>
bool ReadBytes(const nlohmann::json& j, const char* key, std::array<std::uint8_t, N>& out,
               std::string& error) {
    if (!j.contains(key)) {
        return true;
    }
    const auto& v = j[key];
    if (!v.is_array() || v.size() != N) {
        error = std::string("\"") + key + "\" must be an array of " + std::to_string(N) + " numbers";
        return false;
    }
    for (std::size_t i = 0; i < N; ++i) {
        if (!v[i].is_number_unsigned() || v[i].get<unsigned>() > 0xFF) {
            error = std::string("\"") + key + "\" holds a value that is not a byte (0-255)";
            return false;
        }
        out[i] = static_cast<std::uint8_t>(v[i].get<unsigned>());
    }
    return true;
}

bool PlanIsValid(const DeviceSettings& s, std::string& error) {
    for (int k = 0; k < kLoginResponseBytes; ++k) {
        for (std::uint8_t src : s.loginPlan[static_cast<std::size_t>(k)]) {
            if (src >= kLoginChallengeBytes + k) {
                error = "\"loginPlan\" entry " + std::to_string(k) + " names a byte that is not computed yet";
                return false;
            }
        }
    }
    return true;
}

}  // namespace

const DeviceSettings& DefaultDeviceSettings() {
    static const DeviceSettings defaults = MakeDefaults();
    return defaults;
}

bool LoadDeviceSettings(const std::string& path, DeviceSettings& out, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot open '" + path + "'";
        return false;
    }
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        error = "'" + path + "' is not a JSON object";
        return false;
    }
    DeviceSettings s = DefaultDeviceSettings();
    std::array<std::uint8_t, 1> addend{s.loginCheckAddend};
    if (!ReadBytes(j, "writeKeyMaker07", s.writeKeyMaker07, error) ||
        !ReadBytes(j, "writeKeyOther", s.writeKeyOther, error) ||
        !ReadBytes(j, "loginTable", s.loginTable, error)) {
        return false;
    }
    if (j.contains("loginCheckAddend")) {
        const auto& v = j["loginCheckAddend"];
        if (!v.is_number_unsigned() || v.get<unsigned>() > 0xFF) {
            error = "\"loginCheckAddend\" must be a byte (0-255)";
            return false;
        }
        addend[0] = static_cast<std::uint8_t>(v.get<unsigned>());
    }
    s.loginCheckAddend = addend[0];
    if (j.contains("loginPlan")) {
        const auto& v = j["loginPlan"];
        if (!v.is_array() || v.size() != kLoginResponseBytes) {
            error = "\"loginPlan\" must be an array of 22 triples";
            return false;
        }
        for (std::size_t k = 0; k < v.size(); ++k) {
            std::array<std::uint8_t, 3> triple{};
            nlohmann::json wrapper = {{"t", v[k]}};
            if (!ReadBytes(wrapper, "t", triple, error)) {
                error = "\"loginPlan\" entry " + std::to_string(k) + " must be three byte values";
                return false;
            }
            s.loginPlan[k] = triple;
        }
    }
    if (!PlanIsValid(s, error)) {
        return false;
    }
    out = s;
    return true;
}

const DeviceSettings& CurrentDeviceSettings() {
    static const DeviceSettings current = [] {
        const char* path = std::getenv("DEVCMD_SETTINGS");
        if (path == nullptr || *path == '\0') {
            return DefaultDeviceSettings();
        }
        DeviceSettings loaded;
        std::string error;
        if (!LoadDeviceSettings(path, loaded, error)) {
            std::fprintf(stderr, "warning: device settings not loaded (%s); using the built-in values\n",
                         error.c_str());
            return DefaultDeviceSettings();
        }
        return loaded;
    }();
    return current;
}

}  // namespace devcmd
