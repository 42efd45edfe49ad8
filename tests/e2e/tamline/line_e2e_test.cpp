// The production line on a bench of drives behind two hubs: the real tamline runs the real
// tamflash on every drive of the family at once; the verdicts, the JSON, the logs and the exit
// status must be exactly right, and every healthy drive must boot its information block after
// a power cycle, as the bench itself reads it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "devcmd/commands.h"
#include "devcmd/device.h"
#include "devcmd/output.h"
#include "platform/child_process.h"
#include "quenview/usbtree/topology_walk.h"
#include "sim/transport/machine_provider.h"
#include "sim/transport/sim_volume.h"
#include "tests/e2e/bench_session.h"

namespace {

using ::testing::HasSubstr;

namespace fs = std::filesystem;

// Under wine or a sanitizer every drive's tool costs far more CPU: fewer healthy drives there,
// and more time before a drive counts as hung.
#if defined(_WIN32) || defined(__SANITIZE_ADDRESS__)
constexpr int kHealthyDrives = 4;
constexpr int kTimeoutSeconds = 120;
#else
constexpr int kHealthyDrives = 12;
constexpr int kTimeoutSeconds = 40;
#endif

// The bench's answer when its start-up search found no information block.
constexpr unsigned kNoInformationBlock = 0x8001;

// Not one block at the start of the flash erases: "-winfo" finds no place for the information block.
std::string ErasesFailing() {
    std::string args;
    for (int block = 0; block <= 16; ++block) {
        args += " --erase-fail " + std::to_string(block);
    }
    return args;
}

struct Role {
    std::string letter;
    std::string port;   // on the hubs
    std::string fault;  // drivesim fault arguments, or empty
    std::string model = "R715";
};

class LineBench : public e2e::BenchSession {
  protected:
    void SetUp() override {
        BenchSession::SetUp();
        ASSERT_EQ(Drivesim("remove '" + bench_.string() + "' F"), 0);
        ASSERT_EQ(Drivesim("hub '" + bench_.string() + "' 1-1 --ports 8"), 0);
        ASSERT_EQ(Drivesim("hub '" + bench_.string() + "' 1-2 --ports 8"), 0);
        // The faulty ones first, then the healthy ones, port after port over both hubs.
        roles_ = {
            {"E", "", ErasesFailing()},
            // Drops off in the middle of its tool's run: the line's scan of a blank drive sends it
            // 1 042 requests, "-winfo" 168 more. Set before the line starts: a fault set once the
            // line runs can come after a fast tool has finished.
            {"F", "", "--remove-after 1102"},
            {"G", "", "--hang WritePHYSectors:5"},
            {"H", "", "", "foreign"},
        };
        const std::string letters = "IJKLMNOPQRST";
        for (int i = 0; i < kHealthyDrives; ++i) {
            roles_.push_back({std::string(1, letters[static_cast<std::size_t>(i)]), "", ""});
        }
        for (std::size_t i = 0; i < roles_.size(); ++i) {
            Role& r = roles_[i];
            r.port = "1-" + std::to_string(i / 8 + 1) + "." + std::to_string(i % 8 + 1);
            ASSERT_EQ(Drivesim("add '" + bench_.string() + "' " + r.letter + " --port " + r.port +
                               " --model " + r.model + " --serial SN" + r.letter),
                      0);
            if (!r.fault.empty()) {
                ASSERT_EQ(Drivesim("fault '" + bench_.string() + "' " + r.letter + " " + r.fault), 0);
            }
        }
        // A drive on a port the map leaves out.
        ASSERT_EQ(Drivesim("add '" + bench_.string() + "' V --port 1-3 --serial SNV"), 0);
        WritePortMap();
    }

    // The map the port dialog would save with every port of the two hubs checked: mapped ports
    // 1 to 16 in the walk order of the tree, whose ordinals count every item in post-order.
    void WritePortMap() {
        namespace ut = quenview::usbtree;
        auto machine = sim::transport::OpenBenchUsbMachine(bench_);
        ASSERT_NE(machine, nullptr);
        ut::UsbTree tree = ut::BuildUsbTree(machine->Usb(), machine->Tree());
        std::ofstream pcf(pcf_ = root_ / "line.pcf", std::ios::binary);
        int ordinal = 0;
        int index = 0;
        const auto visit = [&](auto& self, std::vector<ut::TreeItem>& items, bool onExternalHub) -> void {
            for (ut::TreeItem& item : items) {
                const bool hub = item.record && item.record->kind == ut::ItemKind::ExternalHub;
                self(self, item.children, hub);
                ++ordinal;
                const bool port = item.record && item.record->kind == ut::ItemKind::Port;
                if (port && onExternalHub) {
                    pcf << "PortIndex:" << index++ << " MapPortIndex:" << ordinal << "\r\n";
                }
            }
        };
        visit(visit, tree.topLevel, false);
        ASSERT_EQ(index, 16) << "two hubs of 8 ports";
    }

    std::string Show(const std::string& letter) {
        return DrivesimOutput("show '" + bench_.string() + "' " + letter + " --json");
    }

    // Power cycle, one request to start the controller, then the code block address it found.
    unsigned BootedCodeBlockAddress(const std::string& letter) {
        EXPECT_EQ(Drivesim("unplug '" + bench_.string() + "' " + letter), 0);
        EXPECT_EQ(Drivesim("plug '" + bench_.string() + "' " + letter), 0);
        {
            auto opened = sim::transport::OpenBenchVolume(bench_.string(), letter + ":");
            EXPECT_NE(opened.volume, nullptr);
            if (opened.volume == nullptr) {
                return kNoInformationBlock;
            }
            devcmd::NullSink sink;
            devcmd::Device device;
            device.volume = opened.volume.get();
            device.out = &sink;
            devcmd::ContinueRegardless(devcmd::TestUnitReady(device), "the test checks the bench state");
        }
        const auto shown = nlohmann::json::parse(Show(letter));
        return shown["drives"][0]["controller"]["codeBlockAddress"].get<unsigned>();
    }

    std::vector<Role> roles_;
    fs::path pcf_;
};

// Waits for `text` in the file the running program writes; false when it ends first.
bool WaitFor(platform::Child& child, const fs::path& file, const std::string& text) {
    for (;;) {
        std::uintmax_t offset = 0;
        if (platform::ReadFileFrom(file, offset).find(text) != std::string::npos) {
            return true;
        }
        if (child.Poll()) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

TEST_F(LineBench, EveryPortGetsItsTrueVerdictAndTheHealthyDrivesBoot) {
    const fs::path logs = root_ / "logs";
    const fs::path json = root_ / "line.json";
    const fs::path out = root_ / "line.out";
    platform::ChildSpec spec;
    spec.program = TAMLINE_PATH;
    spec.args = {
        "--bench",     bench_.string(), "--pcf",       pcf_.string(), "--log",
        logs.string(), "--json",        json.string(), "--timeout",   std::to_string(kTimeoutSeconds),
        "--tamflash",  TAMFLASH_PATH,   "--",          "-winfo"};
    spec.workDir = work_;
    spec.output = out;
    std::string error;
    auto line = platform::StartChild(spec, error);
    ASSERT_NE(line, nullptr) << error;

    // A drive plugged in once the line runs is not touched; F is pulled once its tool gave up.
    ASSERT_TRUE(WaitFor(*line, out, " running"));
    ASSERT_EQ(Drivesim("add '" + bench_.string() + "' W --serial SNW"), 0);
    ASSERT_TRUE(WaitFor(*line, out, "port02 F SNF FAIL"));
    ASSERT_EQ(Drivesim("unplug '" + bench_.string() + "' F"), 0);
    const int status = line->Wait();
    std::uintmax_t offset = 0;
    const std::string printed = platform::ReadFileFrom(out, offset);
    SCOPED_TRACE(printed);
    EXPECT_EQ(status, 1);

    const auto logOf = [&](const std::string& port, const std::string& letter) {
        return (logs / (port + "-" + letter + "-SN" + letter + ".log")).string();
    };
    EXPECT_THAT(
        printed,
        HasSubstr("port01 E SNE FAIL No block from A(400) back 16 blocks erased well: the information "
                  "block has no place, nothing written."));
    EXPECT_THAT(printed, HasSubstr("(log " + logOf("port01", "E") + ")"));
    EXPECT_THAT(printed, HasSubstr("port02 F SNF REMOVED (log " + logOf("port02", "F") + ")"));
    EXPECT_THAT(printed, HasSubstr("port03 G SNG TIMEOUT after"));
    EXPECT_THAT(printed, HasSubstr("- H - SKIPPED (not a drive of this controller family)"));
    EXPECT_THAT(printed, HasSubstr("- V SNV SKIPPED (not on a mapped port)"));
    EXPECT_THAT(printed, HasSubstr("W arrived during the run: not touched"));
    EXPECT_THAT(printed, HasSubstr(std::to_string(kHealthyDrives) + " passed, 3 failed, 2 skipped"));

    std::ifstream jsonFile(json);
    const nlohmann::json verdicts = nlohmann::json::parse(jsonFile);
    std::map<std::string, nlohmann::json> byLetter;
    for (const auto& d : verdicts["drives"]) {
        byLetter[d["letter"].get<std::string>()] = d;
    }
    ASSERT_EQ(byLetter.size(), roles_.size() + 1);
    EXPECT_EQ(verdicts["arrived"], nlohmann::json::array({"W"}));
    EXPECT_EQ(byLetter["E"]["verdict"], "FAIL");
    EXPECT_EQ(byLetter["E"]["exitStatus"], 4);
    EXPECT_EQ(byLetter["E"]["port"], 1);
    EXPECT_EQ(byLetter["E"]["switch"], "-winfo");
    EXPECT_EQ(byLetter["E"]["log"], logOf("port01", "E"));
    EXPECT_EQ(byLetter["F"]["verdict"], "REMOVED");
    EXPECT_EQ(byLetter["G"]["verdict"], "TIMEOUT");
    EXPECT_TRUE(byLetter["G"]["exitStatus"].is_null());
    EXPECT_GE(byLetter["G"]["seconds"].get<double>(), kTimeoutSeconds);
    EXPECT_EQ(byLetter["H"]["verdict"], "SKIPPED");
    EXPECT_TRUE(byLetter["H"]["log"].is_null());
    EXPECT_EQ(byLetter["V"]["verdict"], "SKIPPED");

    for (std::size_t i = 4; i < roles_.size(); ++i) {
        const Role& r = roles_[i];
        SCOPED_TRACE(r.letter);
        const nlohmann::json& d = byLetter[r.letter];
        EXPECT_EQ(d["verdict"], "PASS");
        EXPECT_EQ(d["exitStatus"], 0);
        EXPECT_EQ(d["port"], static_cast<int>(i) + 1);
        EXPECT_EQ(d["serial"], "SN" + r.letter);
        // The whole console text: from the start-up line to the version at its end.
        std::ifstream log(d["log"].get<std::string>(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(log)), {});
        EXPECT_THAT(text, HasSubstr("bFW_Version=4"));
        EXPECT_THAT(text, HasSubstr("SUCCESS TurnOnISP2"));
        EXPECT_THAT(text, HasSubstr("Version1 = "));
        EXPECT_NE(BootedCodeBlockAddress(r.letter), kNoInformationBlock);
    }
    // The drives the line never touched are as blank as they came.
    EXPECT_EQ(BootedCodeBlockAddress("V"), kNoInformationBlock);
    EXPECT_EQ(BootedCodeBlockAddress("W"), kNoInformationBlock);
}

TEST_F(LineBench, ACommandThatAsksIsRefusedWithoutYesBeforeAnyDriveIsTouched) {
    const fs::path logs = root_ / "logs";
    const std::string printed =
        Capture(TAMLINE_PATH, "--bench '" + bench_.string() + "' --log '" + logs.string() + "' --tamflash '" +
                                  std::string(TAMFLASH_PATH) + "' -- -rinfo");
    EXPECT_EQ(status_, 2);
    EXPECT_THAT(printed, HasSubstr("-rinfo asks (Y/N)? before it writes; no drive was touched"));
    EXPECT_FALSE(fs::exists(logs));
}

using OneDriveBench = e2e::BenchSession;

TEST_F(OneDriveBench, ADriveAnotherProgramWritesToFailsWithTheToolsRefusal) {
    const platform::DriveLockResult held = sim::transport::LockBenchDrive(bench_.string(), "f:");
    ASSERT_NE(held.lock, nullptr);
    const fs::path logs = root_ / "logs";
    const std::string printed =
        Capture(TAMLINE_PATH, "--bench '" + bench_.string() + "' --log '" + logs.string() + "' --tamflash '" +
                                  std::string(TAMFLASH_PATH) + "' -- -winfo");
    EXPECT_EQ(status_, 1);
    EXPECT_THAT(printed, HasSubstr("port01 F "));
    EXPECT_THAT(printed,
                HasSubstr(" FAIL Drive F: is held by another program writing to it: nothing was sent."));
    EXPECT_THAT(printed, HasSubstr("0 passed, 1 failed, 0 skipped"));
}

}  // namespace
