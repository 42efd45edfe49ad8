#include "sim/drive_keys.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>

#include "sim/parsed_text_memo.h"
#include "sim/text_file.h"

namespace sim {

namespace {

using nlohmann::json;

DriveKeys MakeFactoryKeys() {
    DriveKeys k;
    k.writeKeyMaker07 = {0x5A, 0xA5};
    k.writeKeyOther = {0x3C, 0xC3};
    for (int i = 0; i < 256; ++i) {
        k.loginTable[static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(((i * 0x6D + 0x3B) & 0xFF) ^ 0xA5);
    }
    for (int n = 0; n < kLoginAnswerSize; ++n) {
        auto& t = k.loginPlan[static_cast<std::size_t>(n)];
        t[0] = static_cast<std::uint8_t>(n % kLoginChallengeSize);
        t[1] = static_cast<std::uint8_t>((n * 5 + 3) % kLoginChallengeSize);
        t[2] = static_cast<std::uint8_t>(n == 0 ? kLoginChallengeSize - 1 : kLoginChallengeSize + n - 1);
    }
    k.loginCheckAddend = 0x5A;
    return k;
}

bool ByteOf(const json& v, std::uint8_t& out) {
    if (!v.is_number_unsigned() || v.get<unsigned long long>() > 0xFF) {
        return false;
    }
    out = static_cast<std::uint8_t>(v.get<unsigned>());
    return true;
}

template <std::size_t N>
bool BytesOf(const json& v, std::array<std::uint8_t, N>& out) {
    if (!v.is_array() || v.size() != N) {
        return false;
    }
    for (std::size_t i = 0; i < N; ++i) {
        if (!ByteOf(v[i], out[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

const DriveKeys& FactoryDriveKeys() {
    static const DriveKeys keys = MakeFactoryKeys();
    return keys;
}

bool ParseDriveKeys(std::string_view jsonText, DriveKeys& out, std::string& error) {
    const json j = json::parse(jsonText, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        error = "the keys are not a JSON object";
        return false;
    }
    DriveKeys k = FactoryDriveKeys();
    for (const auto& [name, value] : j.items()) {
        bool ok = false;
        const char* expected = "an array of 2 byte values (0-255)";
        if (name == "writeKeyMaker07") {
            ok = BytesOf(value, k.writeKeyMaker07);
        } else if (name == "writeKeyOther") {
            ok = BytesOf(value, k.writeKeyOther);
        } else if (name == "loginTable") {
            expected = "an array of 256 byte values (0-255)";
            ok = BytesOf(value, k.loginTable);
        } else if (name == "loginCheckAddend") {
            expected = "a byte value (0-255)";
            ok = ByteOf(value, k.loginCheckAddend);
        } else if (name == "loginPlan") {
            expected = "an array of 22 triples of byte values";
            ok = value.is_array() && value.size() == kLoginAnswerSize;
            for (std::size_t n = 0; ok && n < value.size(); ++n) {
                ok = BytesOf(value[n], k.loginPlan[n]);
            }
        } else {
            error = "unknown key \"" + name +
                    "\" (known: writeKeyMaker07, writeKeyOther, loginTable, loginPlan, loginCheckAddend)";
            return false;
        }
        if (!ok) {
            error = "\"" + name + "\" must be " + expected;
            return false;
        }
    }
    // A triple may only name challenge bytes and answer bytes already computed.
    for (std::size_t n = 0; n < k.loginPlan.size(); ++n) {
        for (std::uint8_t source : k.loginPlan[n]) {
            if (source >= kLoginChallengeSize + n) {
                error = "\"loginPlan\" entry " + std::to_string(n) + " names a byte that is not computed yet";
                return false;
            }
        }
    }
    out = k;
    return true;
}

std::string DriveKeysJson(const DriveKeys& keys) {
    json plan = json::array();
    for (const auto& t : keys.loginPlan) {
        plan.push_back(t);
    }
    const json j{{"writeKeyMaker07", keys.writeKeyMaker07},
                 {"writeKeyOther", keys.writeKeyOther},
                 {"loginTable", keys.loginTable},
                 {"loginPlan", plan},
                 {"loginCheckAddend", keys.loginCheckAddend}};
    return j.dump() + "\n";
}

bool LoadDriveKeysFile(const std::filesystem::path& file, DriveKeys& out, std::string& error) {
    const std::optional<std::string> text = ReadTextFile(file);
    if (!text) {
        error = "cannot read " + file.string();
        return false;
    }
    // Every drive of a bench mostly has the same keys: a scan of sixteen drives parses them once.
    static ParsedTextMemo<DriveKeys> parsed;
    const std::string& json = *text;
    if (auto known = parsed.Find(json)) {
        out = *known;
        return true;
    }
    if (!ParseDriveKeys(json, out, error)) {
        error = file.string() + ": " + error;
        return false;
    }
    parsed.Keep(json, out);
    return true;
}

bool SaveDriveKeysFile(const std::filesystem::path& file, const DriveKeys& keys, std::string& error) {
    std::ofstream out(file, std::ios::trunc);
    out << DriveKeysJson(keys);
    out.flush();
    if (!out) {
        error = file.string() + ": cannot write";
        return false;
    }
    return true;
}

}  // namespace sim
