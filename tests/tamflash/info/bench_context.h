#pragma once
// A console-tool context on the bench's drive in this process, run inside a scratch working
// directory for the files a command reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "devcmd/device_settings.h"
#include "devcmd/output.h"
#include "tamflash/context.h"
#include "tamflash/records/info_block_layout.h"
#include "tests/support/bench_drive_fixture.h"
#include "tests/support/console_doubles.h"

namespace infotest {

class BenchContext : public ::testing::Test {
  protected:
    static constexpr std::size_t kBufferSize = 0x40000;

    void SetUp() override {
        static std::atomic<int> counter{0};
        dir_ = std::filesystem::temp_directory_path() /
               ("tamflash_info_" + std::to_string(std::random_device{}()) + "_" + std::to_string(counter++));
        std::filesystem::create_directories(dir_);
        oldCwd_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
        ctx.WriteBuffer = {writeStore.data(), writeStore.size()};
        ctx.ReadBuffer = {readStore.data(), readStore.size()};
        ctx.VerifyBuffer = {verifyStore.data(), verifyStore.size()};
        ctx.SectorNumber = 1;
    }
    void TearDown() override {
        std::filesystem::current_path(oldCwd_);
        std::filesystem::remove_all(dir_);
    }

    // The state the flash preparation leaves on `drive`: the flash parameters in ReadBuffer, the
    // sector size, the chip ID and the geometry merged into the information block.
    void Prepare(testsupport::BenchDrive& drive, std::vector<std::string> switchAndValues) {
        ctx.dev.volume = &drive.volume;
        ctx.dev.settings = &devcmd::DefaultDeviceSettings();
        ctx.words = {"tf", "f:"};
        ctx.words.insert(ctx.words.end(), switchAndValues.begin(), switchAndValues.end());
        const auto params = drive.FlashParams(0x34);
        std::copy(params.begin(), params.end(), ctx.ReadBuffer.data);
        const sim::FlashProfile& p = drive.Profile();
        ctx.dev.sectorSize = p.sectorSize;
        ctx.chipId = p.chipId;
        ctx.bBigBlk = true;
        namespace info = tamflash::records::info;
        std::uint8_t* b = ctx.InfoBlock.data();
        std::copy_n("CodeMark", 8, b);
        b[info::Attribute] = p.Attribute;
        b[info::Model] = p.Model;
        b[info::Flash_4DSFactor] = p._4DSFactor;
        devcmd::PutBe16(b + info::maxPhySectors, p.maxPhySectors);
        devcmd::PutBe16(b + info::maxLogSectors, p.maxLogSectors);
    }

    const std::string& Text() const { return out.Text(); }

    devcmd::StringSink out;
    testsupport::ScriptedInput in;
    testsupport::StillClock clock;
    std::vector<std::uint8_t> writeStore = std::vector<std::uint8_t>(kBufferSize);
    std::vector<std::uint8_t> readStore = std::vector<std::uint8_t>(kBufferSize);
    std::vector<std::uint8_t> verifyStore = std::vector<std::uint8_t>(kBufferSize);
    tamflash::Context ctx{out, in, clock};

  private:
    std::filesystem::path dir_;
    std::filesystem::path oldCwd_;
};

}  // namespace infotest
