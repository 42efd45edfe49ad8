// Driver keys of the bench machine's devices: a device keeps its key for life, as in the
// registry, whatever else is plugged in or pulled out.
#include <gtest/gtest.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>

#include "sim/drivesim/commands.h"
#include "sim/machine/machine_hooks.h"
#include "sim/machine/machine_layout.h"
#include "sim/machine/machine_model.h"

namespace {

namespace sm = sim::machine;

class MachineKeys : public ::testing::Test {
  protected:
    void SetUp() override {
        bench = std::filesystem::temp_directory_path() /
                ("simkeys-" + std::to_string(std::random_device{}()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(bench);
        std::filesystem::create_directories(bench);
    }
    void TearDown() override { std::filesystem::remove_all(bench); }

    void Add(char letter, const std::string& port, const std::string& serial) {
        std::string error;
        ASSERT_TRUE(sm::OnDriveAdded(bench, letter, port, serial, error)) << error;
    }
    void Drivesim(const std::vector<std::string>& words) {
        CLI::App app("drivesim");
        drivesim::AddMachineCommands(app);
        std::vector<std::string> args{words.front(), bench.string()};
        args.insert(args.end(), words.begin() + 1, words.end());
        std::reverse(args.begin(), args.end());
        app.parse(args);
    }
    // The driver key of every device node the machine shows now, by instance ID.
    std::map<std::string, std::string> Keys() {
        std::string error;
        const auto machine = sm::LoadMachine(bench, error);
        EXPECT_TRUE(machine) << error;
        std::map<std::string, std::string> keys;
        for (const sm::LayoutNode& n : sm::BuildLayout(*machine).nodes) {
            if (n.driver)
                keys[n.id] = *n.driver;
        }
        return keys;
    }

    std::filesystem::path bench;
};

TEST_F(MachineKeys, UnpluggingADeviceLeavesEveryOtherKeyAlone) {
    Add('E', "1-1", "SER-E");
    Drivesim({"hub", "1-2", "--ports", "2"});
    Add('F', "1-2.1", "SER-F");
    Add('G', "1-3", "SER-G");
    Drivesim({"device", "1-4", "--description", "Mouse"});
    const auto before = Keys();
    const std::set<std::string> distinct = [&] {
        std::set<std::string> s;
        for (const auto& [id, key] : before) s.insert(key);
        return s;
    }();
    EXPECT_EQ(distinct.size(), before.size()) << "every device has its own key";

    for (const char* letter : {"E", "F"}) {
        SCOPED_TRACE(letter);
        Drivesim({"unplug", letter});
        const auto during = Keys();
        EXPECT_LT(during.size(), before.size());
        for (const auto& [id, key] : during) {
            ASSERT_TRUE(before.count(id)) << id;
            EXPECT_EQ(key, before.at(id)) << id;
        }
        Drivesim({"plug", letter});
        EXPECT_EQ(Keys(), before) << "a device that comes back has its old key";
    }

    // A device seen for the first time gets a key no other device ever had.
    Drivesim({"unplug", "E"});
    Add('H', "1-1", "SER-H");
    Drivesim({"free-port", "1-4"});
    const auto after = Keys();
    for (const auto& [id, key] : after) {
        if (before.count(id))
            EXPECT_EQ(key, before.at(id)) << id;
        else
            EXPECT_EQ(distinct.count(key), 0u) << id << " took " << key;
    }
}

}  // namespace
