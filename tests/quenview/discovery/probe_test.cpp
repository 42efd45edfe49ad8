// Controller identification and the settings read of one probe, on the bench's drive in this
// process. Only what the bench cannot answer (odd model tags and flash IDs, unusable geometry,
// failed requests) is scripted through the recording volume in front of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quenview/discovery/probe.h"
#include "sim/mass_production.h"
#include "tests/quenview/discovery/bench_usb_drives.h"
#include "tests/quenview/discovery/stored_blocks.h"
#include "tests/support/bench_drive_fixture.h"
#include "tests/support/failing_requests.h"
#include "tests/support/host_limits.h"
#include "tests/support/request_names.h"

namespace {

using testsupport::BenchDrive;
using testsupport::RequestName;

sim::DriveConfig Model(sim::ControllerModel model, const char* profile = "slc2k") {
    sim::DriveConfig config = BenchDrive::WithProfile(profile);
    config.model = model;
    return config;
}

// The values written to one XDATA address, in the order sent (failed attempts included).
std::vector<std::uint8_t> XdataWrites(const BenchDrive& drive, std::uint16_t address) {
    std::vector<std::uint8_t> values;
    for (const auto* r : drive.Sent("WriteXdata")) {
        if (devcmd::Be16(&r->cdb[3]) == address) {
            values.push_back(r->cdb[5]);
        }
    }
    return values;
}

std::vector<std::uint16_t> XdataReads(const BenchDrive& drive) {
    std::vector<std::uint16_t> addresses;
    for (const auto* r : drive.Sent("ReadXdata")) {
        addresses.push_back(devcmd::Be16(&r->cdb[3]));
    }
    return addresses;
}

struct TagCase {
    sim::ControllerModel model;
    const char* tag;  // null: the bench's own
    bool accepted;
    std::uint16_t code;
};

TEST(IdentifyController, ModelTagRules) {
    using enum sim::ControllerModel;
    const TagCase cases[] = {
        {R713, nullptr, true, 0x713},          {R715, nullptr, true, 0x715},
        {R712, nullptr, true, 0x712},  // R715 firmware; the marker register tells
        {R740, nullptr, true, 0x740},          {R713, "Rtff R713", true, 0x713},
        {R713, "Rtff 0713", true, 0x713},      {R713, "R713 Disk", false, 0},  // no family mark
        {R713, "rtff R713", false, 0},                                         // the mark is case-sensitive
        {R715, "Rtff R712 R715", true, 0x715}, {R712, "Rtff R712 R715", true, 0x712},
        {R715, "Rtff R712", true, 0x712},      {R715, "Rtff r715", false, 0},
        {R715, "Rtff X999", false, 0},
    };
    for (const TagCase& c : cases) {
        const std::string label = std::string(sim::ModelName(c.model)) + " " + (c.tag ? c.tag : "(own tag)");
        BenchDrive drive(Model(c.model));
        if (c.tag != nullptr) {
            qtest::ShowModelTag(drive, c.tag);
        }
        quenview::DriveRecord record;
        EXPECT_EQ(quenview::IdentifyController(record, drive.volume), c.accepted) << label;
        if (c.accepted) {
            EXPECT_EQ(record.controllerCode, c.code) << label;
            EXPECT_EQ(record.flashId, drive.Profile().chipId) << label;
        }
    }
}

TEST(IdentifyController, FlashIdWithTwoZeroBytesIsRejected) {
    for (const auto& [id, accepted] :
         {std::pair{std::array<std::uint8_t, 5>{0x00, 0x00, 0x12, 0x34, 0x56}, false},
          std::pair{std::array<std::uint8_t, 5>{0x00, 0x01, 0x12, 0x34, 0x56}, true}}) {
        BenchDrive drive;
        drive.volume.responder = [id](const testsupport::SentRequest& r) {
            if (RequestName(r) != "GetChipID") {
                return testsupport::Reply::PassOn();
            }
            testsupport::Reply reply;
            reply.data.assign(id.begin(), id.end());
            return reply;
        };
        quenview::DriveRecord record;
        EXPECT_EQ(quenview::IdentifyController(record, drive.volume), accepted) << int(id[1]);
        if (accepted) {
            EXPECT_EQ(record.flashId, id);
        }
    }
}

TEST(IdentifyController, R740ExtraUnitReadsTheUnitRegister) {
    struct Case {
        std::uint8_t lun;
        bool extra;
        std::optional<std::uint16_t> extraRead;
    };
    // One disk unit and two card slots: units 0 to 2. A fourth unit only a scripted answer shows.
    for (const Case c :
         {Case{0, false, {}}, Case{1, true, 0x47F5}, Case{2, true, 0x47F6}, Case{3, true, 0x0000}}) {
        sim::DriveConfig config = Model(sim::ControllerModel::R740);
        config.cardSectors = {32768, 32768};
        config.deviceTag = 0x5A;
        BenchDrive drive(config);
        sim::DriveVolume unit(drive.Sim(), std::min<std::uint8_t>(c.lun, 2));
        drive.volume.drive = &unit;
        if (c.lun > 2) {
            drive.volume.responder = [lun = c.lun](const testsupport::SentRequest& r) {
                testsupport::Reply reply = testsupport::Reply::PassOn();
                if (RequestName(r) == "ViewerStatusF3") {
                    reply = testsupport::Reply{};
                    reply.data = {lun};
                }
                return reply;
            };
        }
        quenview::DriveRecord record;
        ASSERT_TRUE(quenview::IdentifyController(record, drive.volume)) << int(c.lun);
        EXPECT_EQ(record.extraLun, c.extra) << int(c.lun);
        EXPECT_EQ(record.lunIndex, c.lun);
        EXPECT_EQ(record.deviceTag, 0x5A);
        std::vector<std::uint16_t> expected{0x47F3};
        if (c.extraRead) {
            expected.push_back(*c.extraRead);
        }
        EXPECT_EQ(XdataReads(drive), expected) << int(c.lun);
    }
}

// A bench drive on E of a small USB machine, scanned by the viewer's drive table.
class SettingsRead : public ::testing::Test {
  protected:
    explicit SettingsRead(const char* profile = "slc2k") : drive(profile) {
        fakes.AddUsbDrive("E", drive.volume);
    }

    std::vector<std::uint32_t> SectorReads() const { return drive.Addresses("ReadPHYSectors"); }

    BenchDrive drive;
    qtest::FakeUsbDrives fakes;
    quenview::DriveTable table{fakes.machine};
};

TEST_F(SettingsRead, FindsWhatTheProductionRunWrote) {
    sim::MassProductionInput input;
    input.settingsText =
        "CodeBlkMark=CodeMark VendorName=BENCHVEN ProductName=SimulatedDrive ProductRev=1.23 "
        "FlashTiming=33 VoltageCTRL=25 ReqStr_SerialNumber=0123456789AB";
    std::string error;
    ASSERT_TRUE(sim::SetProductionField(input.record, "mpVersion=1.2.3.A", error)) << error;
    ASSERT_TRUE(sim::SetProductionField(input.record, "year=2026", error)) << error;
    ASSERT_TRUE(sim::SetProductionField(input.record, "eccBits=24", error)) << error;
    sim::MassProductionResult result;
    ASSERT_TRUE(sim::RunMassProduction(drive.Sim(), input, result, error)) << error;

    ASSERT_EQ(table.RescanDrives(), 1);
    const quenview::DriveRecord& r = table.records[0];
    EXPECT_TRUE(r.infoFound);
    EXPECT_EQ(r.infoAddress, result.codeAddr);
    EXPECT_EQ(std::string(r.VendorName.data(), 8), "BENCHVEN");
    EXPECT_EQ(std::string(r.ProductName.data(), 16), "SimulatedDrive  ");
    EXPECT_STREQ(r.serialNumber.data(), "0123456789AB");
    EXPECT_EQ(r.FlashTiming, 0x33);
    EXPECT_EQ(r.codeBank0, result.codeBank0);
    EXPECT_EQ(r.year, 26);
    EXPECT_EQ(r.mpVersion, (std::array<std::uint8_t, 4>{1, 2, 3, 0x0A}));
    EXPECT_EQ(r.eccBits, 24);
    EXPECT_EQ(XdataWrites(drive, 0x004C), (std::vector<std::uint8_t>{0x88, 0x33}));
}

TEST_F(SettingsRead, DecodesTheBlockAndTheProductionRecord) {
    drive.PutSector(128,
                    qtest::MakeInfoBlock("VENDOR", "PRODUCT NAME", "SN0123456789", 0x33, 0x01 | 0x10, 0x40));
    drive.PutSector(131, qtest::MakeProductionRecord(24, 5, 17, {1, 2, 3, 4}, {3, 24, 2, 5, 80, 1}));
    ASSERT_EQ(table.RescanDrives(), 1);
    const quenview::DriveRecord& r = table.records[0];
    EXPECT_TRUE(r.infoFound);
    EXPECT_EQ(r.infoAddress, 128u);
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
    drive.PutSector(64, broken);
    drive.PutSector(192, qtest::MakeInfoBlock("GOOD", "GOOD", "", 0x22, 0x04, 0));
    ASSERT_EQ(table.RescanDrives(), 1);
    EXPECT_TRUE(table.records[0].infoFound);
    EXPECT_EQ(table.records[0].infoAddress, 192u);
    EXPECT_FALSE(table.records[0].CacheProgram);
    // One sector per block until the hit.
    const auto reads = SectorReads();
    ASSERT_GE(reads.size(), 4u);
    EXPECT_EQ(std::vector<std::uint32_t>(reads.begin(), reads.begin() + 4),
              (std::vector<std::uint32_t>{0, 64, 128, 192}));
}

class SettingsReadOfLargeBlocks : public SettingsRead {
  protected:
    // The only profile with 256 pages per block; a host that cannot map it gets a small drive and
    // skips the test.
    SettingsReadOfLargeBlocks()
        : SettingsRead(testsupport::HostMapsFlashProfile("mlc8k-64g") ? "mlc8k-64g" : "slc2k") {}
};

TEST_F(SettingsReadOfLargeBlocks, HitBeyondThePageLimitEndsTheSearch) {
    if (!testsupport::HostMapsFlashProfile("mlc8k-64g")) {
        GTEST_SKIP() << "this host cannot map a 64 GiB drive";
    }
    // 256 pages per block: block 129 starts at page 0x8100, past the last page searched.
    ASSERT_EQ(drive.Profile().maxPhySectors, 256);
    drive.PutSector(129 * 256, qtest::MakeInfoBlock("FAR", "FAR", "", 0, 0, 0));
    drive.PutSector(130 * 256, qtest::MakeInfoBlock("NEXT", "NEXT", "", 0, 0, 0));
    ASSERT_EQ(table.RescanDrives(), 1);
    EXPECT_FALSE(table.records[0].infoFound);
    EXPECT_EQ(SectorReads().size(), 130u + 1u) << "130 search reads and the code window";
}

TEST_F(SettingsRead, TimingRegisterIsSlowedAndRestored) {
    drive.PutSector(0, qtest::MakeInfoBlock("V", "P", "", 0x37, 0, 0));
    testsupport::FailRequest(drive.volume, {0xFD, 0x00, 0x01, 0x00, 0x4C}, 1, testsupport::Failure::Platform);
    ASSERT_EQ(table.RescanDrives(), 1);
    EXPECT_EQ(XdataWrites(drive, 0x004C), (std::vector<std::uint8_t>{0x88, 0x88, 0x37}))
        << "the failed first write was sent again";
    EXPECT_EQ(drive.Sim().Memory().xdata[0x004C], 0x37) << "the block's timing is in force";
}

TEST_F(SettingsRead, BlockThatCannotBeReadAgainIsNoCisAndKeepsItsTiming) {
    drive.PutSector(64, qtest::MakeInfoBlock("V", "P", "SN", 0x37, 0, 0));
    drive.PutSector(67, qtest::MakeProductionRecord(24, 5, 17, {1, 2, 3, 4}, {3, 24, 2, 5, 80, 1}));
    auto reads = std::make_shared<int>(0);
    testsupport::FailRequestsWhere(
        drive.volume,
        [reads](const testsupport::SentRequest& r) {
            return RequestName(r) == "ReadPHYSectors" && devcmd::Be32(&r.cdb[2]) == 64 && ++*reads > 1;
        },
        testsupport::Failure::CheckCondition);
    ASSERT_EQ(table.RescanDrives(), 1);
    const quenview::DriveRecord& r = table.records[0];
    EXPECT_FALSE(r.infoFound) << "listed as (No CIS), not with empty fields";
    EXPECT_TRUE(r.infoUnreadable);
    EXPECT_EQ(r.year, 0) << "no production record of an unread block";
    EXPECT_EQ(XdataWrites(drive, 0x004C), (std::vector<std::uint8_t>{0x88, 0x37}))
        << "the block's own timing, read at the search";
}

TEST_F(SettingsRead, DriveWithoutBlockIsListedAndGetsDefaultTiming) {
    ASSERT_EQ(table.RescanDrives(), 1);
    EXPECT_FALSE(table.records[0].infoFound);
    EXPECT_EQ(SectorReads().size(), drive.Profile().MAXBlock + 1u);
    EXPECT_EQ(XdataWrites(drive, 0x004C), (std::vector<std::uint8_t>{0x88, 0x44}));
}

TEST_F(SettingsRead, UnusableGeometryListsTheDriveWithoutTouchingIt) {
    for (const auto& [sectorSize, log, phy] :
         {std::tuple{0, 4, 4}, std::tuple{256, 4, 4}, std::tuple{512, 0, 4}, std::tuple{512, 4, 0}}) {
        auto params = drive.FlashParams();
        devcmd::PutBe16(&params[7], static_cast<std::uint16_t>(log));
        devcmd::PutBe16(&params[12], static_cast<std::uint16_t>(phy));
        devcmd::PutBe16(&params[22], static_cast<std::uint16_t>(sectorSize));
        drive.volume.responder = [params](const testsupport::SentRequest& r) {
            testsupport::Reply reply = testsupport::Reply::PassOn();
            if (RequestName(r) == "GetPhyInquiry") {
                reply = testsupport::Reply{};
                reply.data.assign(params.begin(), params.end());
            }
            return reply;
        };
        drive.volume.sent.clear();
        ASSERT_EQ(table.RescanDrives(), 1);
        EXPECT_FALSE(table.records[0].infoFound);
        EXPECT_TRUE(drive.Sent("ReadPHYSectors").empty()) << sectorSize << " " << log << " " << phy;
        EXPECT_TRUE(drive.Sent("WriteXdata").empty()) << sectorSize << " " << log << " " << phy;
    }
}

TEST_F(SettingsRead, FailedFlashParamsRejectsTheDrive) {
    testsupport::FailRequest(drive.volume, {0xF2}, 1, testsupport::Failure::CheckCondition);
    EXPECT_EQ(table.RescanDrives(), 0);
}

struct WindowCase {
    const char* profile;
    std::uint16_t count;
    std::uint32_t length;
    std::uint32_t pageOffset;
};

TEST(ReloadCodeWindow, ReadsFourKilobytesThirtyTwoKilobytesAfterTheCodeBank) {
    for (const WindowCase c : {WindowCase{"small512", 8, 4096, 64}, WindowCase{"slc2k", 2, 4096, 16},
                               WindowCase{"mlc8k-64g", 1, 8192, 8}}) {
        SCOPED_TRACE(c.profile);
        if (!testsupport::HostMapsFlashProfile(c.profile)) {
            continue;
        }
        BenchDrive drive(c.profile);
        const sim::FlashProfile& p = drive.Profile();
        const std::uint32_t page = 0x100 + c.pageOffset;
        const std::uint32_t address = (page / p.maxPhySectors) * p.maxLogSectors + page % p.maxPhySectors;
        for (std::uint32_t i = 0; i < c.count; ++i) {
            drive.PutSector(address + i, std::vector<std::uint8_t>(p.sectorSize, 0xA5));
        }
        // The window holds code the test made up: the restart into it is only recorded.
        drive.volume.responder = [](const testsupport::SentRequest& r) {
            return RequestName(r) == "TurnOnISP2" ? testsupport::Reply{} : testsupport::Reply::PassOn();
        };
        quenview::DriveRecord record;
        record.sectorSize = p.sectorSize;
        record.maxPhySectors = p.maxPhySectors;
        record.maxLogSectors = p.maxLogSectors;
        record.codeBank0 = 0x100;
        ASSERT_TRUE(quenview::ReloadCodeWindow(record, drive.volume));
        const auto& sent = drive.volume.sent;
        ASSERT_EQ(sent.size(), 11u) << "the read, PrepareCodeLoad, eight window pages, TurnOnISP2";
        EXPECT_EQ(RequestName(sent[0]), "ReadPHYSectors");
        EXPECT_EQ(devcmd::Be32(&sent[0].cdb[2]), address);
        EXPECT_EQ(devcmd::Be16(&sent[0].cdb[7]), c.count);
        EXPECT_EQ(sent[0].length, c.length);
        EXPECT_EQ(sent[1].cdb[0], 0xFD);
        EXPECT_EQ(sent[1].cdb[1], 0x14);
        for (std::size_t k = 0; k < 8; ++k) {
            const auto& w = sent[2 + k];
            EXPECT_EQ(RequestName(w), "WriteXdata") << "page " << k;
            EXPECT_EQ(devcmd::Be16(&w.cdb[3]), 0xF000 + 512 * k);
            EXPECT_EQ(devcmd::Be16(&w.cdb[7]), 512);
            ASSERT_EQ(w.dataOut.size(), 512u);
            EXPECT_EQ(w.dataOut[0], 0xA5) << "page " << k;
        }
        EXPECT_EQ(RequestName(sent[10]), "TurnOnISP2");
    }
}

TEST(ReloadCodeWindow, SectorsLargerThanTheBufferAreReadWhole) {
    // No bench flash has 16 KB sectors: the recording volume alone answers.
    testsupport::FakeVolume volume;
    quenview::DriveRecord record;
    record.sectorSize = 16384;
    record.maxPhySectors = record.maxLogSectors = 64;
    ASSERT_TRUE(quenview::ReloadCodeWindow(record, volume));
    EXPECT_EQ(volume.sent.front().length, 16384u);
}

TEST(ProbeDrive, R740SecondUnitInheritsWithoutFlashReads) {
    sim::DriveConfig config = Model(sim::ControllerModel::R740);
    config.cardSectors = {32768};
    config.deviceTag = 7;
    BenchDrive drive(config);
    drive.PutSector(64, qtest::MakeInfoBlock("TWIN", "DISK", "S1", 0x44, 0, 0));
    // The second unit is the same device's card unit: no USB disk interface of its own matters.
    sim::DriveVolume cardUnit(drive.Sim(), 1);
    testsupport::FakeVolume second;
    second.drive = &cardUnit;
    qtest::FakeUsbDrives fakes;
    fakes.AddUsbDrive("E", drive.volume);
    fakes.machine.volumes["F"] = qtest::FakeMachine::Volume{&second, std::nullopt};
    quenview::DriveTable table(fakes.machine);
    ASSERT_EQ(table.RescanDrives(), 2);
    EXPECT_EQ(table.records[1].twinIndex, 0);
    EXPECT_TRUE(table.records[1].extraLun);
    EXPECT_TRUE(table.records[1].infoFound);
    EXPECT_EQ(std::string(table.records[1].VendorName.data(), 4), "TWIN");
    EXPECT_EQ(table.driverKey[1], table.driverKey[0]);
    EXPECT_TRUE(table.usbInstanceId[1].empty());
    EXPECT_FALSE(second.sent.empty());
    for (const auto& r : second.sent) {
        EXPECT_NE(RequestName(r), "ReadPHYSectors");
        EXPECT_NE(RequestName(r), "WriteXdata");
    }
}

}  // namespace
