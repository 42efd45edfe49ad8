#pragma once
// A simulated drive in this process, reached through the device layer's own request routines.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "devcmd/commands.h"
#include "devcmd/device.h"
#include "devcmd/output.h"
#include "sim/drive.h"
#include "sim/drive_volume.h"

namespace simtest {

struct BenchDrive {
    std::unique_ptr<sim::Drive> drive;
    std::unique_ptr<sim::DriveVolume> volume;
    devcmd::StringSink out;
    devcmd::Device dev;

    explicit BenchDrive(sim::DriveConfig config = {}, std::uint8_t unit = 0) {
        std::string error;
        drive = sim::Drive::InMemory(config, error);
        EXPECT_NE(drive, nullptr) << error;
        volume = std::make_unique<sim::DriveVolume>(*drive, unit);
        dev.volume = volume.get();
        dev.out = &out;
        dev.settings = &devcmd::DefaultDeviceSettings();
        dev.sectorSize = drive->Profile().sectorSize;
    }

    std::vector<std::uint8_t> Xdata(std::uint32_t address) {
        std::vector<std::uint8_t> buf(512);
        EXPECT_TRUE(devcmd::ReadXdata(dev, address, buf, 0, false));
        return buf;
    }
    bool PutXdata(std::uint16_t address, std::vector<std::uint8_t> bytes) {
        bytes.resize(512);
        return devcmd::WriteXdata(dev, address, 512, bytes).Answered();
    }
    bool PutXdataByte(std::uint16_t address, std::uint8_t v) {
        std::vector<std::uint8_t> bytes(512);
        bytes[0] = v;
        return devcmd::WriteXdata(dev, address, 1, bytes).Answered();
    }
    std::vector<std::uint8_t> Sector(std::uint32_t address, std::uint16_t n = 1) {
        std::vector<std::uint8_t> buf(static_cast<std::size_t>(n) * dev.sectorSize);
        EXPECT_TRUE(devcmd::ReadPHYSectors(dev, address, n, buf, false));
        return buf;
    }
    // Loads a 4 KiB section into code RAM the way the console tool does (after TurnOffISP).
    void LoadCodeRam(std::span<const std::uint8_t> section) {
        devcmd::ContinueRegardless(devcmd::TurnOffISP(dev), "the fixture's best-effort reset");
        for (std::size_t k = 0; k < 4096; k += 512) {
            ASSERT_TRUE(devcmd::WriteXdata(dev, static_cast<std::uint16_t>(0xF000 + k), 512,
                                           section.subspan(k, 512)));
        }
    }
    std::uint8_t Status() const { return dev.lastIo.ok ? 0 : 0xFF; }
};

}  // namespace simtest
