// Device-layer settings: defaults, overrides from a file, refusal of malformed files.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "devcmd/device_settings.h"

namespace {

std::string WriteTemp(const std::string& name, const std::string& text) {
    const auto path = std::filesystem::temp_directory_path() / name;
    std::ofstream(path) << text;
    return path.string();
}

TEST(DeviceSettings, DefaultPlanOnlyNamesComputedBytes) {
    const auto& s = devcmd::DefaultDeviceSettings();
    for (int k = 0; k < devcmd::kLoginResponseBytes; ++k) {
        for (auto src : s.loginPlan[static_cast<std::size_t>(k)]) {
            EXPECT_LT(src, devcmd::kLoginChallengeBytes + k);
        }
    }
    EXPECT_NE(s.writeKeyMaker07, s.writeKeyOther);
}

TEST(DeviceSettings, FileOverridesGivenKeysOnly) {
    devcmd::DeviceSettings s;
    std::string error;
    const auto path =
        WriteTemp("devcmd_settings_ok.json", R"({"writeKeyOther": [1, 2], "loginCheckAddend": 7})");
    ASSERT_TRUE(devcmd::LoadDeviceSettings(path, s, error)) << error;
    EXPECT_EQ(s.writeKeyOther, (std::array<std::uint8_t, 2>{1, 2}));
    EXPECT_EQ(s.loginCheckAddend, 7);
    EXPECT_EQ(s.writeKeyMaker07, devcmd::DefaultDeviceSettings().writeKeyMaker07);
    EXPECT_EQ(s.loginTable, devcmd::DefaultDeviceSettings().loginTable);
}

TEST(DeviceSettings, MalformedFilesAreRefusedWithAReason) {
    const char* bad[] = {
        "not json",
        R"({"writeKeyOther": [1]})",
        R"({"writeKeyOther": [1, 300]})",
        R"({"loginPlan": [[0,0,0]]})",
        R"({"loginPlan": [[21,0,0],[0,0,0],[0,0,0],[0,0,0],[0,0,0],[0,0,0],[0,0,0],[0,0,0],[0,0,0],[0,0,0],[0,0,0],
                          [0,0,0],[0,0,0],[0,0,0],[0,0,0],[0,0,0],[0,0,0],[0,0,0],[0,0,0],[0,0,0],[0,0,0],[0,0,0]]})",
    };
    int i = 0;
    for (const char* text : bad) {
        devcmd::DeviceSettings s;
        std::string error;
        EXPECT_FALSE(devcmd::LoadDeviceSettings(
            WriteTemp("devcmd_settings_bad" + std::to_string(i++) + ".json", text), s, error))
            << text;
        EXPECT_FALSE(error.empty());
    }
    devcmd::DeviceSettings s;
    std::string error;
    EXPECT_FALSE(devcmd::LoadDeviceSettings("/nonexistent/devcmd.json", s, error));
}

}  // namespace
