#pragma once
// A whole tamflash run against a simulated drive in this process, in a scratch working
// directory holding the image files and a settings file.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "devcmd/output.h"
#include "sim/drive.h"
#include "sim/drive_volume.h"
#include "sim/faults.h"
#include "sim/image_files.h"
#include "tamflash/run.h"
#include "tests/support/console_doubles.h"

namespace benchtest {

using TypedInput = testsupport::ScriptedInput;
using StillClock = testsupport::StillClock;

class BenchRun : public ::testing::Test {
  protected:
    std::unique_ptr<sim::Drive> drive;
    std::filesystem::path oldDir, dir;

    void SetUp() override {
        oldDir = std::filesystem::current_path();
        dir =
            std::filesystem::temp_directory_path() /
            ("prepare_bench_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
        std::vector<std::string> written;
        std::string error;
        ASSERT_TRUE(sim::WriteImageFiles(dir, written, error)) << error;
        std::ofstream("flash_S.dat") << "VoltageCTRL=5A\n";
    }
    void TearDown() override {
        std::filesystem::current_path(oldDir);
        std::filesystem::remove_all(dir);
    }

    void Attach(const std::string& profile, std::vector<std::uint32_t> factoryBad = {}) {
        sim::DriveConfig config;
        config.flashProfile = profile;
        config.factoryBadBlocks = std::move(factoryBad);
        std::string error;
        drive = sim::Drive::InMemory(config, error);
        ASSERT_NE(drive, nullptr) << error;
    }
    void Fault(const sim::FaultRule& rule) {
        std::string error;
        ASSERT_TRUE(sim::AddFault(drive->Media(), rule, error)) << error;
    }

    // Runs "tamflash f: <words>" after a fresh audit mark and returns the console text.
    std::string Tamflash(std::vector<std::string> words, std::string typed = {}) {
        devcmd::StringSink out;
        TypedInput in;
        in.text = std::move(typed);
        StillClock clock;
        tamflash::Context ctx(out, in, clock);
        ctx.dev.settings = &devcmd::DefaultDeviceSettings();
        ctx.words = {"tamflash", "f:"};
        ctx.words.insert(ctx.words.end(), words.begin(), words.end());
        tamflash::RunEnvironment env = tamflash::HostEnvironment();
        env.lockDrive = {};  // the drive lives in this process: no other program can reach it
        env.openVolume = [this](std::string_view) {
            return platform::OpenResult{std::make_unique<sim::DriveVolume>(*drive, 0), 0};
        };
        drive->Flash().MarkAudit();
        tamflash::Run(ctx, env);
        return out.Text();
    }
    std::set<std::uint32_t> Erased() const {
        const auto e = drive->Flash().ErasedSinceMark();
        return {e.begin(), e.end()};
    }
    // Blocks with a page programmed since the mark.
    std::set<std::uint32_t> Programmed() const {
        std::set<std::uint32_t> blocks;
        for (std::uint64_t page : drive->Flash().ProgrammedSinceMark())
            blocks.insert(static_cast<std::uint32_t>(page / drive->Profile().maxPhySectors));
        return blocks;
    }
};

}  // namespace benchtest
