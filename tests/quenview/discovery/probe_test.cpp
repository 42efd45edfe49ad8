// Controller identification and the settings read of one probe.
#include <gtest/gtest.h>

#include <cstring>

#include "quenview/discovery/probe.h"
#include "tests/quenview/discovery/fake_usb_drives.h"

namespace {

using qtest::FakeDrive;

struct TagCase {
    const char* tag;
    std::uint8_t xdata1064;
    bool accepted;
    std::uint16_t code;
};

TEST(IdentifyController, ModelTagRules) {
    const TagCase cases[] = {
        {"Rtff R713", 0, true, 0x713},
        {"Rtff 0713", 0, true, 0x713},
        {"R713 Disk", 0, false, 0},  // no family mark
        {"rtff R713", 0, false, 0},  // the mark is case-sensitive
        {"Rtff R712 R715", 0x00, true, 0x715},
        {"Rtff R712 R715", 0x12, true, 0x712},
        {"Rtff R712", 0x00, true, 0x712},
        {"Rtff r715", 0, false, 0},
        {"Rtff X999", 0, false, 0},
    };
    for (const TagCase& c : cases) {
        FakeDrive drive;
        drive.tag = c.tag;
        drive.xdata[0x1064] = c.xdata1064;
        quenview::DriveRecord record;
        auto volume = qtest::VolumeFor(drive);
        EXPECT_EQ(quenview::IdentifyController(record, *volume), c.accepted) << c.tag;
        if (c.accepted) {
            EXPECT_EQ(record.controllerCode, c.code) << c.tag;
        }
    }
}

TEST(IdentifyController, FlashIdWithTwoZeroBytesIsRejected) {
    FakeDrive drive;
    quenview::DriveRecord record;
    drive.chipId = {0x00, 0x00, 0x12, 0x34, 0x56};
    EXPECT_FALSE(quenview::IdentifyController(record, *qtest::VolumeFor(drive)));
    drive.chipId = {0x00, 0x01, 0x12, 0x34, 0x56};
    EXPECT_TRUE(quenview::IdentifyController(record, *qtest::VolumeFor(drive)));
    EXPECT_EQ(record.flashId[1], 0x01);
}

TEST(IdentifyController, R740ExtraUnitReadsTheUnitRegister) {
    struct Case {
        std::uint8_t lun, units;
        bool extra;
        std::optional<std::uint16_t> extraRead;
    };
    for (const Case c : {Case{0, 1, false, {}}, Case{1, 1, true, 0x47F5}, Case{2, 1, true, 0x47F6},
                         Case{3, 1, true, 0x0000}}) {
        FakeDrive drive;
        drive.tag = "Rtff R740";
        drive.statusF3 = c.lun;
        drive.statusFD02 = 0x5A;
        drive.xdata[0x47F3] = static_cast<std::uint8_t>(0xF0 | c.units);
        quenview::DriveRecord record;
        ASSERT_TRUE(quenview::IdentifyController(record, *qtest::VolumeFor(drive)));
        EXPECT_EQ(record.extraLun, c.extra);
        EXPECT_EQ(record.lunIndex, c.lun);
        EXPECT_EQ(record.deviceTag, 0x5A);
        std::vector<std::uint16_t> xdataReads;
        for (const auto& r : drive.log) {
            if (r.cdb[0] == 0xFD && r.cdb[1] == 0 && r.cdb[2] == 0) {
                xdataReads.push_back(devcmd::Be16(&r.cdb[3]));
            }
        }
        std::vector<std::uint16_t> expected{0x47F3};
        if (c.extraRead) {
            expected.push_back(*c.extraRead);
        }
        EXPECT_EQ(xdataReads, expected);
    }
}

class SettingsRead : public ::testing::Test {
  protected:
    qtest::FakeUsbDrives fakes;
    FakeDrive& drive = fakes.AddUsbDrive("E");
    quenview::DriveTable table{fakes.machine};

    void PlaceInfo(std::uint32_t address, std::vector<std::uint8_t> block) {
        drive.sectors[address] = std::move(block);
    }
};

TEST_F(SettingsRead, DecodesTheBlockAndTheProductionRecord) {
    PlaceInfo(8, qtest::MakeInfoBlock("VENDOR", "PRODUCT NAME", "SN0123456789", 0x33, 0x01 | 0x10, 0x40));
    drive.sectors[11] = qtest::MakeProductionRecord(24, 5, 17, {1, 2, 3, 4}, {3, 24, 2, 5, 80, 1});
    ASSERT_EQ(table.RescanDrives(), 1);
    const quenview::DriveRecord& r = table.records[0];
    EXPECT_TRUE(r.infoFound);
    EXPECT_EQ(r.infoAddress, 8u);
    EXPECT_EQ(std::string(r.VendorName.data(), 8), "VENDOR  ");
    EXPECT_EQ(std::string(r.ProductName.data(), 16), "PRODUCT NAME    ");
    EXPECT_STREQ(r.serialNumber.data(), "SN0123456789");
    EXPECT_EQ(r.FlashTiming, 0x33);
    EXPECT_TRUE(r.CopyBack);
    EXPECT_TRUE(r.CacheProgram);
    EXPECT_TRUE(r.TwoPlane);
    EXPECT_EQ(r.codeBank0, 0x40);
    EXPECT_EQ(r.year, 24);
    EXPECT_EQ(r.day, 17);
    EXPECT_EQ(r.mpVersion, (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(r.prescanOption, 3);
    EXPECT_EQ(r.eccBits, 24);
    EXPECT_EQ(r.voltageLevel, 2);
    EXPECT_EQ(r.rwCycleCode, 5);
    EXPECT_EQ(r.stressPercent, 80);
    EXPECT_EQ(r.revertLevel, 1);
}

TEST_F(SettingsRead, BadChecksumIsSkippedAndTheSecondCopyFound) {
    auto broken = qtest::MakeInfoBlock("BAD", "BAD", "", 0x11, 0, 0);
    broken[0x20] ^= 0x01;
    PlaceInfo(4, broken);
    PlaceInfo(12, qtest::MakeInfoBlock("GOOD", "GOOD", "", 0x22, 0x04, 0));
    ASSERT_EQ(table.RescanDrives(), 1);
    EXPECT_TRUE(table.records[0].infoFound);
    EXPECT_EQ(table.records[0].infoAddress, 12u);
    EXPECT_FALSE(table.records[0].CacheProgram);
    // One sector per block until the hit: 0, 4, 8, 12.
    const auto reads = drive.SectorReads();
    EXPECT_EQ(std::vector<std::uint32_t>(reads.begin(), reads.begin() + 4),
              (std::vector<std::uint32_t>{0, 4, 8, 12}));
}

TEST_F(SettingsRead, HitBeyondThePageLimitEndsTheSearch) {
    // 256 physical pages per block, 4 logical sectors: block 129 starts at page 0x8100.
    drive.maxPhySectors = 256;
    drive.MAXBlock = 200;
    PlaceInfo(129 * 4, qtest::MakeInfoBlock("FAR", "FAR", "", 0, 0, 0));
    PlaceInfo(130 * 4, qtest::MakeInfoBlock("NEXT", "NEXT", "", 0, 0, 0));
    ASSERT_EQ(table.RescanDrives(), 1);
    EXPECT_FALSE(table.records[0].infoFound);
    EXPECT_EQ(drive.SectorReads().size(), 130u + 1u) << "130 search reads and the code window";
}

TEST_F(SettingsRead, TimingRegisterIsSlowedAndRestored) {
    PlaceInfo(0, qtest::MakeInfoBlock("V", "P", "", 0x37, 0, 0));
    drive.failFirstTimingWrite = true;
    ASSERT_EQ(table.RescanDrives(), 1);
    std::vector<std::uint8_t> timing;
    for (const auto& [address, value] : drive.xdataWrites) {
        if (address == 0x004C) {
            timing.push_back(value);
        }
    }
    EXPECT_EQ(timing, (std::vector<std::uint8_t>{0x88, 0x37})) << "the failed first write was sent again";
}

TEST_F(SettingsRead, BlockThatCannotBeReadAgainIsNoCisAndKeepsItsTiming) {
    PlaceInfo(4, qtest::MakeInfoBlock("V", "P", "SN", 0x37, 0, 0));
    drive.sectors[7] = qtest::MakeProductionRecord(24, 5, 17, {1, 2, 3, 4}, {3, 24, 2, 5, 80, 1});
    drive.failRereadOf = {4};
    ASSERT_EQ(table.RescanDrives(), 1);
    const quenview::DriveRecord& r = table.records[0];
    EXPECT_FALSE(r.infoFound) << "listed as (No CIS), not with empty fields";
    EXPECT_TRUE(r.infoUnreadable);
    EXPECT_EQ(r.year, 0) << "no production record of an unread block";
    std::vector<std::uint8_t> timing;
    for (const auto& [address, value] : drive.xdataWrites) {
        if (address == 0x004C) {
            timing.push_back(value);
        }
    }
    EXPECT_EQ(timing, (std::vector<std::uint8_t>{0x88, 0x37}))
        << "the block's own timing, read at the search";
}

TEST_F(SettingsRead, DriveWithoutBlockIsListedAndGetsDefaultTiming) {
    ASSERT_EQ(table.RescanDrives(), 1);
    EXPECT_FALSE(table.records[0].infoFound);
    EXPECT_EQ(drive.SectorReads().size(), drive.MAXBlock + 1u);
    EXPECT_EQ(drive.xdataWrites[1], (std::pair<std::uint16_t, std::uint8_t>{0x004C, 0x44}));
}

TEST_F(SettingsRead, UnusableGeometryListsTheDriveWithoutTouchingIt) {
    for (const auto& [sectorSize, log, phy] :
         {std::tuple{0, 4, 4}, std::tuple{256, 4, 4}, std::tuple{512, 0, 4}, std::tuple{512, 4, 0}}) {
        drive.sectorSize = static_cast<std::uint16_t>(sectorSize);
        drive.maxLogSectors = static_cast<std::uint16_t>(log);
        drive.maxPhySectors = static_cast<std::uint16_t>(phy);
        drive.log.clear();
        drive.xdataWrites.clear();
        ASSERT_EQ(table.RescanDrives(), 1);
        EXPECT_FALSE(table.records[0].infoFound);
        EXPECT_EQ(drive.CountOp(0xF8), 0u);
        EXPECT_TRUE(drive.xdataWrites.empty());
    }
}

TEST_F(SettingsRead, FailedFlashParamsRejectsTheDrive) {
    drive.failFlashParams = true;
    EXPECT_EQ(table.RescanDrives(), 0);
}

struct WindowCase {
    std::uint16_t sectorSize;
    std::uint16_t count;
    std::uint32_t length;
    std::uint32_t page;
};

TEST(ReloadCodeWindow, ReadsFourKilobytesThirtyTwoKilobytesAfterTheCodeBank) {
    for (const WindowCase c : {WindowCase{512, 8, 4096, 0x100 + 64}, WindowCase{2048, 2, 4096, 0x100 + 16},
                               WindowCase{8192, 1, 8192, 0x100 + 8}}) {
        FakeDrive drive;
        drive.sectorSize = c.sectorSize;
        drive.maxPhySectors = 128;
        drive.maxLogSectors = 64;
        std::vector<std::uint8_t> code(c.sectorSize, 0xA5);
        const std::uint32_t address = (c.page / 128) * 64 + c.page % 128;
        for (std::uint32_t i = 0; i < c.count; ++i) {
            drive.sectors[address + i] = code;
        }
        quenview::DriveRecord record;
        record.sectorSize = c.sectorSize;
        record.maxPhySectors = 128;
        record.maxLogSectors = 64;
        record.codeBank0 = 0x100;
        auto volume = qtest::VolumeFor(drive);
        ASSERT_TRUE(quenview::ReloadCodeWindow(record, *volume));
        const auto& read = drive.log.front();
        EXPECT_EQ(devcmd::Be32(&read.cdb[2]), address) << c.sectorSize;
        EXPECT_EQ(devcmd::Be16(&read.cdb[7]), c.count) << c.sectorSize;
        EXPECT_EQ(read.length, c.length) << c.sectorSize;
        // PrepareCodeLoad, eight window pages, TurnOnISP2.
        ASSERT_EQ(drive.log.size(), 11u);
        EXPECT_EQ(drive.log[1].cdb[1], 0x14);
        for (std::size_t k = 0; k < 8; ++k) {
            const auto& w = drive.log[2 + k];
            EXPECT_EQ(devcmd::Be16(&w.cdb[3]), 0xF000 + 512 * k);
            EXPECT_EQ(devcmd::Be16(&w.cdb[7]), 512);
            ASSERT_EQ(w.dataOut.size(), 512u);
            EXPECT_EQ(w.dataOut[0], 0xA5) << c.sectorSize << " page " << k;
        }
        EXPECT_EQ(drive.log[10].cdb[1], 0x06);
    }
}

TEST(ReloadCodeWindow, SectorsLargerThanTheBufferAreReadWhole) {
    FakeDrive drive;
    drive.sectorSize = 16384;
    quenview::DriveRecord record;
    record.sectorSize = 16384;
    record.maxPhySectors = record.maxLogSectors = 64;
    ASSERT_TRUE(quenview::ReloadCodeWindow(record, *qtest::VolumeFor(drive)));
    EXPECT_EQ(drive.log.front().length, 16384u);
}

TEST(ProbeDrive, R740SecondUnitInheritsWithoutFlashReads) {
    qtest::FakeUsbDrives fakes;
    FakeDrive& first = fakes.AddUsbDrive("E");
    first.tag = "Rtff R740";
    first.statusF3 = 0;
    first.statusFD02 = 7;
    first.xdata[0x47F3] = 1;
    first.sectors[4] = qtest::MakeInfoBlock("TWIN", "DISK", "S1", 0x44, 0, 0);
    // The second unit is the same device's card unit: no USB disk interface of its own matters.
    FakeDrive& second = fakes.drives.emplace_back(first);
    second.sectors.clear();
    second.statusF3 = 1;
    fakes.machine.volumes["F"] = qtest::FakeMachine::Volume{&second, std::nullopt};
    quenview::DriveTable table(fakes.machine);
    ASSERT_EQ(table.RescanDrives(), 2);
    EXPECT_EQ(table.records[1].twinIndex, 0);
    EXPECT_TRUE(table.records[1].extraLun);
    EXPECT_TRUE(table.records[1].infoFound);
    EXPECT_EQ(std::string(table.records[1].VendorName.data(), 4), "TWIN");
    EXPECT_EQ(table.driverKey[1], table.driverKey[0]);
    EXPECT_TRUE(table.usbInstanceId[1].empty());
    EXPECT_EQ(second.CountOp(0xF8), 0u);
    EXPECT_TRUE(second.xdataWrites.empty());
}

}  // namespace
