// The controller's answers to the command table, through the device layer's request routines.
#include <gtest/gtest.h>

#include <cstring>

#include "devcmd/byte_order.h"
#include "sim/code_image.h"
#include "sim/xdata_map.h"
#include "sim_fixture.h"

namespace {

using simtest::BenchDrive;

TEST(Controller, InquiryCarriesTheTagAndTheGenerationBytes) {
    struct Case {
        sim::ControllerModel model;
        const char* model_text;
        char b43, b45;
    };
    const Case cases[] = {{sim::ControllerModel::R713, "R713", '3', '1'},
                          {sim::ControllerModel::R715, "R715", '5', '0'},
                          {sim::ControllerModel::R712, "R712", '5', '0'},
                          {sim::ControllerModel::R740, "R740", '0', '0'}};
    for (const Case& c : cases) {
        sim::DriveConfig config;
        config.model = c.model;
        BenchDrive d(config);
        ASSERT_TRUE(devcmd::Inquiry(d.dev));
        const char* tag = reinterpret_cast<const char*>(d.dev.buffered.Data + 36);
        const std::string text(tag, strnlen(tag, 40));
        EXPECT_NE(text.find("Rtff"), std::string::npos) << text;
        EXPECT_NE(text.find(c.model_text), std::string::npos) << text;
        EXPECT_EQ(d.dev.buffered.Data[43], c.b43);
        EXPECT_EQ(d.dev.buffered.Data[45], c.b45);
    }
}

TEST(Controller, BlankDriveReportsNoCodeBlockAndAReadableAddress) {
    BenchDrive d;
    const auto x = d.Xdata(sim::xdata::kCodeBlockAddress);
    const std::uint16_t code = devcmd::Be16(x.data());
    EXPECT_GT(code, 0x8000);
    const auto& p = d.drive->Profile();
    const std::uint32_t address = code / p.maxPhySectors * p.maxLogSectors + code % p.maxPhySectors;
    EXPECT_EQ(d.Sector(address), std::vector<std::uint8_t>(p.sectorSize, 0xFF));
}

TEST(Controller, ChipIdAnswersOnlyOnChipSelectsThatCarryFlash) {
    sim::DriveConfig config;
    config.flashProfile = "slc2k-2plane";  // two chips
    BenchDrive d(config);
    struct Probe {
        std::uint8_t cs, p3, chip;
        bool answers;
    };
    const Probe probes[] = {{0x01, 0xFF, 0, true},  {0x02, 0xFF, 1, true}, {0x04, 0xFF, 0, false},
                            {0x80, 0xFF, 1, false}, {0x03, 0xFF, 1, true}, {0x0C, 0xFF, 0, false},
                            {0x00, 0x7F, 1, false}, {0x00, 0x00, 0, true}};
    for (const Probe& p : probes) {
        ASSERT_TRUE(devcmd::GetChipID(d.dev, p.cs, p.p3, p.chip));
        EXPECT_EQ(d.dev.buffered.Data[0] == 0xEC, p.answers) << int(p.cs) << "," << int(p.chip);
    }
}

TEST(Controller, PhyInquiryGivesTheRecordAndTheCompactAddress) {
    sim::DriveConfig config;
    config.flashProfile = "mlc-loggap";  // 192 sectors in a 256-address span
    BenchDrive d(config);
    std::vector<std::uint8_t> rec(34);
    ASSERT_TRUE(devcmd::GetPhyInquiry(d.dev, 3 * 256 + 7, rec));
    EXPECT_EQ(devcmd::Be16(&rec[7]), 256);
    EXPECT_EQ(devcmd::Be16(&rec[12]), 192);
    EXPECT_EQ(devcmd::Be16(&rec[22]), 4096);
    EXPECT_EQ(devcmd::Be16(&rec[26]), 3 * 192 + 7);
}

TEST(Controller, SectorWritesNeedAWriteKeyAndOnlyClearBits) {
    BenchDrive d;
    std::vector<std::uint8_t> data(2048, 0x0F);
    ASSERT_TRUE(devcmd::WritePHYSectors(d.dev, 64, 1, data));
    EXPECT_EQ(d.Sector(64), data);
    // A request with another key pair is refused and changes nothing.
    std::fill(data.begin(), data.end(), 0x00);
    devcmd::DeviceSettings wrong = devcmd::DefaultDeviceSettings();
    wrong.writeKeyOther = {0x11, 0x22};
    d.dev.settings = &wrong;
    EXPECT_FALSE(devcmd::WritePHYSectors(d.dev, 64, 1, data));
    EXPECT_NE(d.out.Text().find("Scsi status: 02h"), std::string::npos);
    d.dev.settings = &devcmd::DefaultDeviceSettings();
    EXPECT_EQ(d.Sector(64), std::vector<std::uint8_t>(2048, 0x0F));
    EXPECT_TRUE(
        devcmd::PHYEraseWithReturn(d.dev, 64 + 10).ReplyByteIs(0));  // the block that holds the address
    EXPECT_EQ(d.Sector(64), std::vector<std::uint8_t>(2048, 0xFF));
}

TEST(Controller, AddressesOutsideTheFlashAnswerIllegalRequest) {
    BenchDrive d;
    const std::uint32_t past = 1024 * 64;
    std::vector<std::uint8_t> buf(2048);
    EXPECT_FALSE(devcmd::ReadPHYSectors(d.dev, past, 1, buf, false));
    EXPECT_EQ(d.dev.direct.header.ScsiStatus, 0x02);
    EXPECT_FALSE(devcmd::WritePHYSectors(d.dev, past, 1, buf));
    EXPECT_EQ(d.dev.direct.SenseArea[2], 0x05);
    EXPECT_FALSE(devcmd::PHYEraseWithReturn(d.dev, past).ReplyByteIs(0));
}

TEST(Controller, ReadsAcrossTheGapReturnErasedBytes) {
    sim::DriveConfig config;
    config.flashProfile = "mlc-loggap";
    BenchDrive d(config);
    std::vector<std::uint8_t> buf(12 * 4096);
    EXPECT_TRUE(devcmd::ReadPHYSectors(d.dev, 186, 12, buf, false));  // sectors 186..197, gap from 192
    EXPECT_EQ(buf, std::vector<std::uint8_t>(buf.size(), 0xFF));
}

TEST(Controller, CodeRamLoadsOnlyInIspModeAndRestartNeedsRestartCodeForThisFlash) {
    BenchDrive d;
    const auto image = sim::BuildCodeImage("cus.bin");
    std::vector<std::uint8_t> page(image.begin() + 0xC000, image.begin() + 0xC200);
    devcmd::ContinueRegardless(devcmd::TurnOnISP(d.dev), "the test checks the bench state");
    EXPECT_FALSE(devcmd::WriteXdata(d.dev, 0xF000, 512, page));  // firmware running
    d.LoadCodeRam(std::span(image).subspan(0xC000, 4096));
    EXPECT_EQ(d.Xdata(0xF000), page);
    EXPECT_TRUE(devcmd::TurnOnISP2(d.dev).ReplyByteIs(0));

    // Code built for another flash, or the wrong section, is refused; the drive keeps answering.
    const auto other = sim::BuildCodeImage("cus1.bin");
    d.LoadCodeRam(std::span(other).subspan(0xC000, 4096));
    EXPECT_FALSE(devcmd::TurnOnISP2(d.dev).ReplyByteIs(0));
    d.LoadCodeRam(std::span(image).subspan(0x4000, 4096));
    EXPECT_FALSE(devcmd::TurnOnISP2(d.dev).ReplyByteIs(0));
    EXPECT_TRUE(devcmd::Inquiry(d.dev));
}

TEST(Controller, XdataRegistersHoldWhatWasWritten) {
    BenchDrive d;
    for (std::uint16_t a : {std::uint16_t{0x0003}, std::uint16_t{0x004C}, std::uint16_t{0x106D},
                            std::uint16_t{0x1070}, std::uint16_t{0x47FF}, std::uint16_t{0x4161}}) {
        ASSERT_TRUE(d.PutXdataByte(a, 0xA7));
        EXPECT_EQ(d.Xdata(a)[0], 0xA7) << std::hex << a;
    }
}

TEST(Controller, TestUnitReadyNotReadyIsAPlatformFailure) {
    BenchDrive d;
    d.drive->Media().notReadyLeft = 2;
    EXPECT_FALSE(devcmd::TestUnitReady(d.dev));
    EXPECT_NE(d.dev.lastIo.lastError, 0u);
    EXPECT_FALSE(devcmd::TestUnitReady(d.dev));
    EXPECT_TRUE(devcmd::TestUnitReady(d.dev));
}

}  // namespace
