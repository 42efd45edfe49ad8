#pragma once
// A console-tool context on the bench's drive in this process, run inside a scratch working
// directory that holds the image and settings files of the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "devcmd/device_settings.h"
#include "devcmd/output.h"
#include "platform/clock.h"
#include "tamflash/context.h"
#include "tamflash/records/info_block_layout.h"
#include "tests/support/bench_drive_fixture.h"
#include "tests/support/console_doubles.h"

namespace firmwaretest {

using ScriptedInput = testsupport::ScriptedInput;
using StillClock = testsupport::StillClock;

// The code of a test image: every byte tells its offset apart from its neighbours'.
inline std::vector<std::uint8_t> TestImage(std::size_t size) {
    std::vector<std::uint8_t> image(size);
    for (std::size_t i = 0; i < size; ++i) {
        image[i] = static_cast<std::uint8_t>(i * 7 + i / 4096);
    }
    return image;
}

class DriveFixture : public ::testing::Test {
  protected:
    static constexpr std::size_t kBufferSize = 0x40000;

    void SetUp() override {
        static std::atomic<int> counter{0};
        dir_ = std::filesystem::temp_directory_path() /
               ("tamflash_fw_" + std::to_string(std::random_device{}()) + "_" + std::to_string(counter++));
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

    static void WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        std::ofstream(name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    static std::vector<std::uint8_t> ReadFile(const std::string& name) {
        std::ifstream f(name, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    }

    // The state the flash preparation leaves: the flash parameters in ReadBuffer, the sector
    // size, the chip ID and the geometry merged into the information block.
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
        b[info::Flash_4DSFactor] = 0x51;
        devcmd::PutBe16(b + info::maxPhySectors, p.maxPhySectors);
        devcmd::PutBe16(b + info::maxLogSectors, p.maxLogSectors);
    }

    const std::string& Text() const { return out.Text(); }

    devcmd::StringSink out;
    ScriptedInput in;
    StillClock clock;
    std::vector<std::uint8_t> writeStore = std::vector<std::uint8_t>(kBufferSize);
    std::vector<std::uint8_t> readStore = std::vector<std::uint8_t>(kBufferSize);
    std::vector<std::uint8_t> verifyStore = std::vector<std::uint8_t>(kBufferSize);
    tamflash::Context ctx{out, in, clock};

  private:
    std::filesystem::path dir_;
    std::filesystem::path oldCwd_;
};

}  // namespace firmwaretest
