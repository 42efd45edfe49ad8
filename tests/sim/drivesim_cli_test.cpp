// The drivesim program as a caller sees it: exit status 1 and a message for every bad command
// line, the bench left as it was, and the drive letters it accepts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "tests/support/process_runner.h"

namespace {

namespace fs = std::filesystem;

class DrivesimCli : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("drivesim-cli-" + std::to_string(std::random_device{}()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        bench = (dir / "bench").string();
        ASSERT_EQ(Run("init " + bench), 0);
        ASSERT_EQ(Run("add " + bench + " F"), 0);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs drivesim with `args`; its exit status, standard error kept in `err`.
    int Run(const std::string& args) {
        testsupport::ProcessRun run(DRIVESIM_PATH, testsupport::SplitWords(args));
        run.errorsApart = true;
        const testsupport::ProcessResult result = testsupport::RunProcess(run);
        err = result.errors;
        return result.status;
    }
    static std::string Read(const fs::path& p) {
        std::ifstream in(p);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string State() { return Read(dir / "bench" / "drives.json") + Read(dir / "bench" / "machine.json"); }

    fs::path dir;
    std::string bench;
    std::string err;
};

TEST_F(DrivesimCli, EveryBadCommandLineExitsOneWithAMessageAndChangesNothing) {
    const std::string b = "BENCH";
    const char* cases[] = {
        "",  // no command
        "bogus",
        "init",
        "add BENCH",
        "add BENCH G --units x",
        "add BENCH G --units 9",
        "add BENCH G --card-mb x",
        "add BENCH G --card-mb 1 --card-mb 2 --card-mb 3",
        "add BENCH G --bad-block zz",
        "add BENCH G --model R999",
        "add BENCH G --flash nope",
        "add BENCH G --no-such-option",
        "add BENCH F",
        "add BENCH A",
        "add BENCH C",
        "add BENCH 1",
        "add BENCH GG",
        "remove BENCH Q",
        "show BENCH Q",
        "fault BENCH F --platform NOR_Write:x",
        "fault BENCH F --check NoSuchRequest",
        "fault BENCH F --erase-fail x",
        "fault BENCH F --bitflip 1:2",
        "fault BENCH F --not-ready -1",
        "mark BENCH Q",
        "mp BENCH F",
        "hub BENCH 1-3 --ports x",
        "hub BENCH 1-3 --ports 0",
        "hub BENCH 9-9",
        "controller BENCH --interfaces 9",
        "controller BENCH --ports x",
        "device BENCH 1-3 --status x",
        "disks BENCH x",
        "disks BENCH -1",
        "levels BENCH F x",
        "levels BENCH F 99",
        "plug BENCH A",
        "plug BENCH C",
        "plug BENCH 12",
        "unplug BENCH Q",
        "free-port BENCH x",
        "timing BENCH",
        "timing BENCH fast",
        "timing BENCH scale=",
        "timing BENCH scale=0",
        "timing BENCH scale=-2",
        "timing BENCH scale=x",
        "timing BENCH scale=1e9",
        "timing BENCH scale=nan",
        "timing BENCH REAL",
        "timing NOBENCH real",
        "show BENCH --time x",
    };
    const std::string before = State();
    for (std::string args : cases) {
        SCOPED_TRACE(args);
        if (const auto at = args.find(b); at != std::string::npos)
            args.replace(at, b.size(), bench);
        EXPECT_EQ(Run(args), 1);
        EXPECT_FALSE(err.empty());
        EXPECT_EQ(State(), before);
    }
}

TEST_F(DrivesimCli, TimingIsKeptWithTheMachineAndShownWithTheModelledTime) {
    const auto shownTiming = [this] {
        testsupport::ProcessRun run(DRIVESIM_PATH, {"show", bench, "--time"});
        const std::string out = testsupport::RunProcess(run).output;
        return out.substr(0, out.find('\n'));
    };
    EXPECT_EQ(shownTiming(), "timing: off");  // a new bench keeps no time
    for (const auto& [mode, shown] :
         {std::pair{"real", "real"}, {"scale=0.25", "scale=0.25"}, {"off", "off"}}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(Run("timing " + bench + " " + mode), 0) << err;
        EXPECT_EQ(shownTiming(), std::string("timing: ") + shown);
    }
    // Setting the timing is no device change: a viewer would not rescan for it.
    const auto generation = [this] {
        const std::string text = Read(dir / "bench" / "machine.json");
        const auto at = text.find("\"generation\"");
        return at == std::string::npos ? std::string() : text.substr(at, text.find(',', at) - at);
    };
    const std::string before = generation();
    ASSERT_EQ(Run("timing " + bench + " real"), 0) << err;
    EXPECT_FALSE(before.empty());
    EXPECT_EQ(generation(), before);
    testsupport::ProcessRun run(DRIVESIM_PATH, {"show", bench, "--time"});
    EXPECT_NE(testsupport::RunProcess(run).output.find("   modelled time: 0.000000 s over 0 requests"),
              std::string::npos);
}

TEST_F(DrivesimCli, HelpExitsZero) {
    for (const char* args : {"--help", "add --help", "plug --help"}) {
        SCOPED_TRACE(args);
        EXPECT_EQ(Run(args), 0);
    }
}

TEST_F(DrivesimCli, BIsABenchLetterAndAAndCAreRefusedWithAReason) {
    EXPECT_EQ(Run("add " + bench + " B"), 0) << err;
    EXPECT_EQ(Run("unplug " + bench + " B"), 0) << err;
    EXPECT_EQ(Run("plug " + bench + " b:"), 0) << err;
    EXPECT_EQ(Run("add " + bench + " X --model R740 --units 2"), 0) << err;

    EXPECT_EQ(Run("add " + bench + " a"), 1);
    EXPECT_NE(err.find("A: cannot be a bench drive"), std::string::npos) << err;
    EXPECT_NE(err.find("use B or D to Z"), std::string::npos) << err;
    EXPECT_EQ(Run("plug " + bench + " C"), 1);
    EXPECT_NE(err.find("C: cannot be a bench drive (it is the system disk)"), std::string::npos) << err;
    // A two-unit drive on B skips the system disk for its second unit.
    EXPECT_EQ(Run("remove " + bench + " B"), 0) << err;
    EXPECT_EQ(Run("add " + bench + " B --model R740 --units 2"), 0) << err;
    EXPECT_EQ(Run("add " + bench + " D"), 1);
    EXPECT_NE(err.find("in use"), std::string::npos) << err;
}

TEST_F(DrivesimCli, APathWithSpacesReachesTheProgramAsOneArgument) {
    // Quoted on the way to the program, and a trailing separator kept as it is.
    for (const fs::path& place : {dir / "with space", dir / "two  spaces" / ""}) {
        SCOPED_TRACE(place.string());
        EXPECT_EQ(Run("init '" + place.string() + "'"), 0) << err;
        EXPECT_TRUE(fs::exists(place / "drives.json"));
    }
}

}  // namespace
