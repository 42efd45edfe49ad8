// The bench directory: drives added and removed, state that persists across opens, the
// provider that opens a drive by letter, per-drive locking and sparse storage.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <random>

#include <nlohmann/json.hpp>

#include "devcmd/commands.h"
#include "devcmd/device.h"
#include "sim/bench.h"
#include "sim/bench_admin.h"
#include "sim/bench_drives.h"
#include "sim/drive.h"
#include "sim/machine/machine_edits.h"
#include "sim/nand.h"
#include "sim/time_model.h"
#include "sim/transport/sim_volume.h"
#include "sim/xdata_map.h"

namespace {

class BenchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("simbench-" + std::to_string(std::random_device{}()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::string error;
        ASSERT_TRUE(sim::InitBench(dir, error)) << error;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    void Add(char letter, sim::DriveConfig config = {}) {
        sim::AddDriveRequest r;
        r.letter = letter;
        r.config = config;
        std::string error;
        ASSERT_TRUE(sim::AddBenchDrive(dir, r, error)) << error;
    }
    std::unique_ptr<platform::Volume> Open(const char* name) {
        auto opened = sim::transport::OpenBenchVolume(dir.string(), name);
        EXPECT_NE(opened.volume, nullptr) << name << " error " << opened.lastError;
        return std::move(opened.volume);
    }
    std::string Description() {
        std::ifstream in(dir / sim::kBenchFile);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::filesystem::path dir;
};

struct Session {
    std::unique_ptr<platform::Volume> volume;
    devcmd::StringSink out;
    devcmd::Device dev;
    explicit Session(std::unique_ptr<platform::Volume> v) : volume(std::move(v)) {
        dev.volume = volume.get();
        dev.out = &out;
        dev.settings = &devcmd::DefaultDeviceSettings();
        dev.sectorSize = 2048;
    }
    std::vector<std::uint8_t> X(std::uint32_t a) {
        std::vector<std::uint8_t> b(512);
        EXPECT_TRUE(devcmd::ReadXdata(dev, a, b, 0, false));
        return b;
    }
};

TEST_F(BenchTest, BadInputLeavesTheBenchUnchanged) {
    Add('F');
    const std::string before = Description();
    struct Case {
        char letter;
        const char* flash;
        sim::ControllerModel model;
        std::uint8_t units;
    };
    const Case cases[] = {{'F', "slc2k", sim::ControllerModel::R715, 1},   // letter in use
                          {'G', "nope", sim::ControllerModel::R715, 1},    // unknown profile
                          {'C', "slc2k", sim::ControllerModel::R715, 1},   // the system disk
                          {'G', "slc2k", sim::ControllerModel::R715, 2}};  // units on a one-unit model
    for (const Case& c : cases) {
        sim::AddDriveRequest r;
        r.letter = c.letter;
        r.config.flashProfile = c.flash;
        r.config.model = c.model;
        r.config.diskUnits = c.units;
        std::string error;
        EXPECT_FALSE(sim::AddBenchDrive(dir, r, error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(Description(), before);
    }
    std::string error;
    EXPECT_FALSE(sim::RemoveBenchDrive(dir, 'Q', error));
    EXPECT_EQ(Description(), before);
}

TEST_F(BenchTest, MalformedDescriptionIsReportedAndNotOverwritten) {
    {
        std::ofstream(dir / sim::kBenchFile)
            << "{ \"format\": \"drivesim-bench 1\", \"drives\": [ {\"letter\": 5} ] }";
    }
    const std::string before = Description();
    sim::AddDriveRequest r;
    r.letter = 'F';
    std::string error;
    EXPECT_FALSE(sim::AddBenchDrive(dir, r, error));
    EXPECT_NE(error.find("malformed"), std::string::npos) << error;
    EXPECT_EQ(Description(), before);
}

TEST_F(BenchTest, ADriveFolderOutsideTheBenchIsRefusedAndAnInsideOneIsNamedTheHostsWay) {
    Add('F');
    const std::string text = Description();
    const std::string stored = "\"drives/F-1\"";
    ASSERT_NE(text.find(stored), std::string::npos) << text;
    std::string error;
    const auto good = sim::LoadBench(dir, error);
    ASSERT_TRUE(good) << error;
    // drives.json keeps '/', the path is the host's own.
    EXPECT_EQ(sim::DriveDirectory(dir, *good->FindByUnitLetter('F')), dir / "drives" / "F-1");
    std::vector<std::string> outside = {"../elsewhere", "drives/../../x", "/etc", R"(\\server\share)",
                                        R"(\x)"};
#ifdef _WIN32
    outside.insert(outside.end(), {"C:/x", "C:x"});
#endif
    for (const std::string& dirText : outside) {
        SCOPED_TRACE(dirText);
        std::string changed = text;
        nlohmann::json quoted = dirText;
        changed.replace(changed.find(stored), stored.size(), quoted.dump());
        std::ofstream(dir / sim::kBenchFile, std::ios::trunc) << changed;
        error.clear();
        EXPECT_FALSE(sim::LoadBench(dir, error));
        EXPECT_NE(error.find("outside the bench"), std::string::npos) << error;
    }
}

TEST_F(BenchTest, EachDriveKeepsItsOwnKeys) {
    sim::DriveConfig own;
    own.keys.writeKeyOther = {0x12, 0x34};
    own.keys.loginCheckAddend = 0x99;
    Add('F', own);
    Add('G');
    std::string error;
    const auto d = sim::LoadBench(dir, error);
    ASSERT_TRUE(d) << error;
    auto f = sim::OpenBenchDrive(dir, *d->FindByUnitLetter('F'), error);
    auto g = sim::OpenBenchDrive(dir, *d->FindByUnitLetter('G'), error);
    ASSERT_TRUE(f && g) << error;
    EXPECT_EQ(f->Config().keys, own.keys);
    EXPECT_EQ(g->Config().keys, sim::FactoryDriveKeys());
    // The tool's factory keys write to G only.
    Session onF(Open("f:")), onG(Open("g:"));
    std::vector<std::uint8_t> data(2048, 0x5A);
    EXPECT_FALSE(devcmd::WritePHYSectors(onF.dev, 64, 1, data));
    EXPECT_TRUE(devcmd::WritePHYSectors(onG.dev, 64, 1, data));
    // A damaged keys file keeps the drive closed rather than falling back to other keys.
    std::ofstream(dir / d->FindByUnitLetter('F')->dir / sim::kDriveKeysFile) << "{";
    EXPECT_EQ(sim::OpenBenchDrive(dir, *d->FindByUnitLetter('F'), error), nullptr);
    EXPECT_NE(error.find(sim::kDriveKeysFile), std::string::npos) << error;
}

TEST_F(BenchTest, ListsDrivesWithUnitsForTheMachine) {
    sim::DriveConfig r740;
    r740.model = sim::ControllerModel::R740;
    r740.cardSectors = {2048 * 64};
    Add('G', r740);
    std::string error;
    const auto list = sim::ListDrives(dir, error);
    ASSERT_EQ(list.size(), 1u) << error;
    EXPECT_EQ(list[0].letter, 'G');
    EXPECT_EQ(list[0].model, "R740");
    EXPECT_EQ(list[0].unitCount, 2);
    EXPECT_EQ(list[0].unitLetters, (std::vector<char>{'G', 'H'}));
    EXPECT_FALSE(list[0].serial.empty());
}

TEST_F(BenchTest, FlashAndControllerMemoryPersistUntilUnplugged) {
    Add('F');
    {
        Session s(Open("f:"));
        std::vector<std::uint8_t> data(2048, 0x42);
        ASSERT_TRUE(devcmd::WritePHYSectors(s.dev, 64 * 5, 1, data));
        std::vector<std::uint8_t> x(512, 0);
        x[0] = 0x9C;
        ASSERT_TRUE(devcmd::WriteXdata(s.dev, sim::xdata::kScratchRamStart, 1, x));
    }
    {
        Session s(Open("F:"));
        EXPECT_EQ(s.X(sim::xdata::kScratchRamStart)[0], 0x9C);
        std::vector<std::uint8_t> data(2048);
        ASSERT_TRUE(devcmd::ReadPHYSectors(s.dev, 64 * 5, 1, data, false));
        EXPECT_EQ(data, std::vector<std::uint8_t>(2048, 0x42));
    }
    std::string error;
    ASSERT_TRUE(sim::SetDrivePlugged(dir, 'F', false, error)) << error;
    ASSERT_TRUE(sim::SetDrivePlugged(dir, 'F', true, error)) << error;
    Session s(Open("f:"));
    EXPECT_EQ(s.X(sim::xdata::kScratchRamStart)[0], 0x00);
    std::vector<std::uint8_t> data(2048);
    ASSERT_TRUE(devcmd::ReadPHYSectors(s.dev, 64 * 5, 1, data, false));
    EXPECT_EQ(data[0], 0x42);
}

TEST_F(BenchTest, UnknownLettersDoNotOpen) {
    Add('F');
    EXPECT_EQ(sim::transport::OpenBenchVolume(dir.string(), "g:").volume, nullptr);
    EXPECT_EQ(sim::transport::OpenBenchVolume(dir.string(), "ff:").volume, nullptr);
    EXPECT_EQ(sim::transport::OpenBenchVolume((dir / "nothing").string(), "f:").volume, nullptr);
}

TEST_F(BenchTest, AHeldDriveDoesNotHoldUpAnotherDrive) {
    Add('F');
    Add('G');
    std::string error;
    const auto description = sim::LoadBench(dir, error);
    ASSERT_TRUE(description);
    sim::FileLock holdF(sim::DriveLockPath(dir, *description->FindByUnitLetter('F')));
    ASSERT_TRUE(holdF.Held());
    auto onG = std::async(std::launch::async, [&] {
        Session s(Open("g:"));
        return devcmd::Inquiry(s.dev);
    });
    // A deadlock guard, not a timing requirement.
    ASSERT_EQ(onG.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_TRUE(onG.get());
}

TEST_F(BenchTest, TwoProgramsOnOneDriveTakeTurnsWithoutLosingWrites) {
    Add('F');
    auto writer = [&](std::uint32_t block, std::uint8_t value) {
        Session s(Open("f:"));
        std::vector<std::uint8_t> data(2048, value);
        for (std::uint32_t i = 0; i < 64; ++i) {
            EXPECT_TRUE(devcmd::WritePHYSectors(s.dev, block * 64 + i, 1, data));
        }
    };
    auto a = std::async(std::launch::async, writer, 10, 0x11);
    auto b = std::async(std::launch::async, writer, 11, 0x22);
    a.get();
    b.get();
    Session s(Open("f:"));
    std::vector<std::uint8_t> data(2048);
    ASSERT_TRUE(devcmd::ReadPHYSectors(s.dev, 10 * 64 + 63, 1, data, false));
    EXPECT_EQ(data[100], 0x11);
    ASSERT_TRUE(devcmd::ReadPHYSectors(s.dev, 11 * 64 + 63, 1, data, false));
    EXPECT_EQ(data[100], 0x22);
}

}  // namespace

// A second process made by fork, and disk use read from st_blocks: POSIX only.
#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The process that erases a block and closes the drive stops inside the release of that block's
// storage until the test lets it go on.
int toTest[2];
int toCloser[2];

void StopInRelease() {
    char c = 'r';
    if (write(toTest[1], &c, 1) != 1 || read(toCloser[0], &c, 1) != 1) {
        _exit(3);
    }
}

TEST_F(BenchTest, AProgramThatClosesTheDriveNeverWipesAnotherProgramsWrite) {
    Add('F');
    constexpr std::uint32_t kBlock = 12;
    constexpr std::uint32_t kSector = kBlock * 64 + 5;
    ASSERT_EQ(pipe(toTest), 0);
    ASSERT_EQ(pipe(toCloser), 0);
    const pid_t closer = fork();
    ASSERT_GE(closer, 0);
    if (closer == 0) {
        sim::Nand::beforeRelease = StopInRelease;
        auto opened = sim::transport::OpenBenchVolume(dir.string(), "f:");
        if (opened.volume == nullptr) {
            _exit(2);
        }
        Session s(std::move(opened.volume));
        const bool erased = devcmd::PHYEraseWithReturn(s.dev, kBlock * 64).ReplyByteIs(0);
        s.volume.reset();  // the program ends: the erased block's storage is released
        _exit(erased ? 0 : 1);
    }
    char c = 0;
    ASSERT_EQ(read(toTest[0], &c, 1), 1) << "the closing process reached the release";

    // The writer goes as soon as the drive lets it: at once if the closing process left the
    // drive unlocked, otherwise once it is done.
    std::string error;
    const auto description = sim::LoadBench(dir, error);
    ASSERT_TRUE(description) << error;
    const int lockFd = open(sim::DriveLockPath(dir, *description->FindByUnitLetter('F')).c_str(), O_RDWR);
    ASSERT_GE(lockFd, 0);
    const bool driveFree = flock(lockFd, LOCK_EX | LOCK_NB) == 0;
    close(lockFd);
    const std::vector<std::uint8_t> data(2048, 0x5A);
    auto writeSector = [&] {
        Session s(Open("f:"));
        EXPECT_TRUE(devcmd::WritePHYSectors(s.dev, kSector, 1, data));
    };
    if (driveFree) {
        writeSector();
    }
    ASSERT_EQ(write(toCloser[1], "g", 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(closer, &status, 0), closer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    if (!driveFree) {
        writeSector();
    }

    Session s(Open("f:"));
    std::vector<std::uint8_t> read(2048);
    ASSERT_TRUE(devcmd::ReadPHYSectors(s.dev, kSector, 1, read, false));
    EXPECT_EQ(read, data);
    for (int fd : {toTest[0], toTest[1], toCloser[0], toCloser[1]}) close(fd);
}

std::uint64_t DiskUse(const std::filesystem::path& dir) {
    std::uint64_t bytes = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
        struct stat st {};
        if (e.is_regular_file() && ::stat(e.path().c_str(), &st) == 0) {
            bytes += static_cast<std::uint64_t>(st.st_blocks) * 512;
        }
    }
    return bytes;
}

TEST_F(BenchTest, A64GiBDriveTakesDiskOnlyForWrittenPages) {
    sim::DriveConfig big;
    big.flashProfile = "mlc8k-64g";
    Add('F', big);
    const std::uint64_t empty = DiskUse(dir);
    EXPECT_LT(empty, 4u << 20);
    std::uint64_t written = 0;
    {
        Session s(Open("f:"));
        s.dev.sectorSize = 8192;
        std::vector<std::uint8_t> data(8192, 0x00);
        const std::uint32_t block = 30000;
        ASSERT_TRUE(devcmd::WritePHYSectors(s.dev, block * 256, 1, data));
        written = DiskUse(dir);
        EXPECT_GE(written, empty + 8192);
        EXPECT_LT(written, empty + (1u << 20));
        EXPECT_TRUE(devcmd::PHYEraseWithReturn(s.dev, block * 256).ReplyByteIs(0));
        ASSERT_TRUE(devcmd::ReadPHYSectors(s.dev, block * 256, 1, data, false));
        EXPECT_EQ(data, std::vector<std::uint8_t>(8192, 0xFF));
    }
    // The erased block's storage is given back when the drive is closed.
    EXPECT_LT(DiskUse(dir), written);
}

}  // namespace
#endif

namespace {

// A clock that never moves by itself and records what it was asked to wait.
class WaitingClock : public platform::Clock {
  public:
    std::uint32_t TickMs() override { return 0; }
    std::time_t Now() override { return 0; }
    void SleepMs(std::uint32_t ms) override { waitedUs += 1000ull * ms; }
    std::uint64_t MonotonicUs() override { return 0; }
    void SleepUs(std::uint64_t us) override { waitedUs += us; }
    std::uint64_t waitedUs = 0;
};

TEST_F(BenchTest, TimingDecidesHowLongEachRequestWaitsAndEveryModeCounts) {
    Add('F');
    struct Row {
        const char* mode;
        double share;  // of the modelled time waited
    };
    const Row rows[] = {{"off", 0.0}, {"real", 1.0}, {"scale=0.5", 0.5}, {"scale=3", 3.0}};
    std::uint64_t countedBefore = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        std::string error;
        const auto mode = sim::ParseTimingMode(row.mode, error);
        ASSERT_TRUE(mode && sim::machine::SetTiming(dir, *mode, error)) << error;
        WaitingClock clock;
        auto opened = sim::transport::OpenBenchVolume(dir.string(), "f:", clock);
        ASSERT_NE(opened.volume, nullptr);
        Session s(std::move(opened.volume));
        std::vector<std::uint8_t> buf(512);
        ASSERT_TRUE(devcmd::ReadXdata(s.dev, 0x8000, buf, 0, false));
        ASSERT_TRUE(devcmd::Inquiry(s.dev));
        s.volume.reset();
        std::uint64_t counted = 0;
        {
            auto drive = sim::OpenBenchDrive(dir, *sim::LoadBench(dir, error)->FindByLetter('F'), error);
            ASSERT_NE(drive, nullptr) << error;
            counted = drive->Media().modelledNs - countedBefore;
            countedBefore = drive->Media().modelledNs;
        }
        EXPECT_GT(counted, 2 * 375'000u);  // two requests at high speed at least
        EXPECT_NEAR(static_cast<double>(clock.waitedUs), row.share * static_cast<double>(counted) / 1000,
                    2.0);
    }
}

}  // namespace
