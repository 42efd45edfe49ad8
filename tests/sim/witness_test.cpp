// The bench's own reading of the device: block checksums, the production settings reader, the
// drive's keys and what a drive with other keys refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "devcmd/commands.h"
#include "sim/device_blocks.h"
#include "sim/image_stamp.h"
#include "sim/login_check.h"
#include "sim/mp_settings.h"
#include "sim_fixture.h"
#include "tamflash/records/login_response.h"

namespace {

using simtest::BenchDrive;

std::array<std::uint8_t, 512> MarkedBlock() {
    std::array<std::uint8_t, 512> b{};
    std::memcpy(b.data(), "CodeMark", 8);
    return b;
}

TEST(DeviceBlocks, EachQuarterSumsToZeroAndAnyChangedByteIsCaught) {
    auto b = MarkedBlock();
    sim::blocks::SealInfoBlock(b);
    EXPECT_EQ(b[0x7E], 0x98);  // "CodeMark" alone sums to 0x67A0
    EXPECT_EQ(b[0x7F], 0x60);
    EXPECT_EQ(b[0xFE] | b[0xFF] | b[0x17E] | b[0x17F] | b[0x1FE] | b[0x1FF], 0);
    EXPECT_TRUE(sim::blocks::InfoBlockValid(b));
    for (std::size_t at : {0x20u, 0xFEu, 0x101u, 0x1FFu}) {
        auto bad = b;
        bad[at] ^= 0x01;
        EXPECT_FALSE(sim::blocks::InfoBlockValid(bad)) << at;
    }
    auto unsigned_ = b;
    unsigned_[4] = 'm';  // the signature is compared exactly
    sim::blocks::SealInfoBlock(unsigned_);
    EXPECT_FALSE(sim::blocks::InfoBlockValid(unsigned_));
}

TEST(DeviceBlocks, CardChecksumsCoverTheirRangesOnly) {
    std::array<std::uint8_t, 128> empty{};
    sim::blocks::SealCardBlock(empty);
    EXPECT_EQ(empty, (std::array<std::uint8_t, 128>{}));
    auto card = sim::ReadCardSettings("ubSDFunctionbit=01 ubCodeBlkMark=ABCD uwCheckSum0=77");
    sim::blocks::SealCardBlock(card);
    EXPECT_EQ(card[0x1E], 0xFF);
    EXPECT_EQ(card[0x1F], 0x00);
    EXPECT_TRUE(sim::blocks::CardBlockValid(card));
}

TEST(ProductionSettings, KeysStoreTheirFieldsAsTheFirmwareReadsThem) {
    const auto s = sim::ReadProductionSettings(
        "VendorName=ACME ProductName=X ReqStr_SerialNumber=ABC ReqStr_Language=0409\n"
        "\tInquiry0_7=00,80,02,02,1F,00,00,00 VendorID=1A2B F_CFG=1234 AP_Security=3 BootType=usbhdd\n"
        ";ZoneBLKNUM[1][17]=0123 PassKey=AB MaxUsedBlk=12h34 InterleaveW8G=0 MAXBANKs=4");
    const auto at = [&](std::size_t offset, std::size_t n) {
        return std::vector<std::uint8_t>(s.info.begin() + offset, s.info.begin() + offset + n);
    };
    EXPECT_EQ(at(0x88, 8), std::vector<std::uint8_t>({'A', 'C', 'M', 'E', ' ', ' ', ' ', ' '}));
    EXPECT_EQ(s.info[0x90], 'X');
    EXPECT_EQ(s.info[0x9F], ' ');
    EXPECT_EQ(at(0x100, 8), std::vector<std::uint8_t>({8, 3, 'A', 0, 'B', 0, 'C', 0}));
    EXPECT_EQ(at(0x1C0, 6), std::vector<std::uint8_t>({6, 3, 0, 4, 0, 9}));
    EXPECT_EQ(at(0x80, 8), std::vector<std::uint8_t>({0x00, 0x80, 0x02, 0x02, 0x1F, 0, 0, 0}));
    EXPECT_EQ(at(0x0A, 2), std::vector<std::uint8_t>({0x1A, 0x2B}));
    EXPECT_EQ(s.info[0x0F], 0x34);
    EXPECT_EQ(s.info[0x1E], 3);  // "Security=" lies inside "AP_Security="
    EXPECT_EQ(s.info[0x1F], 3);
    EXPECT_EQ(s.info[0x61], 0);
    EXPECT_EQ(s.zoneTable[162], 0x01);  // entry 81, also named ZoneBLKNUM[5][1]
    EXPECT_EQ(s.zoneTable[163], 0x23);
    EXPECT_EQ(at(0x24, 4), std::vector<std::uint8_t>({'A', 'B', 0, 0}));
    EXPECT_EQ(at(0x40, 2), std::vector<std::uint8_t>({0x00, 0x12}));  // the number ends at "h"
    EXPECT_EQ(s.overrides.InterleaveW8G, 0);
    EXPECT_EQ(s.overrides.MAXBANKs, 4);
    EXPECT_EQ(s.overrides.InterleaveK8G, 0xFF);
}

TEST(ProductionSettings, LaterTokensWinAndCardBitsFollowTheirOrder) {
    EXPECT_EQ(sim::ReadProductionSettings("AP_Security=3 Security=1").info[0x1E], 1);
    EXPECT_EQ(sim::ReadCardSettings("ubSDFunctionbit=80 ubSD_enable=1")[0x04], 0x00);
    EXPECT_EQ(sim::ReadCardSettings("ubSD_enable=1 ubSDFunctionbit=80")[0x04], 0x80);
    EXPECT_EQ(sim::SettingsNumber("412f"), 0x412F);
    EXPECT_EQ(sim::SettingsNumber("12,34"), 0x12);
}

TEST(DriveKeys, FilesGiveTheFactoryValuesForWhatTheyLeaveOut) {
    sim::DriveKeys keys;
    std::string error;
    ASSERT_TRUE(sim::ParseDriveKeys(R"({"writeKeyOther":[1,2]})", keys, error)) << error;
    EXPECT_EQ(keys.writeKeyOther, (std::array<std::uint8_t, 2>{1, 2}));
    EXPECT_EQ(keys.loginTable, sim::FactoryDriveKeys().loginTable);
    sim::DriveKeys back;
    ASSERT_TRUE(sim::ParseDriveKeys(sim::DriveKeysJson(keys), back, error)) << error;
    EXPECT_EQ(back, keys);
    for (const char* bad : {"[]", "{", R"({"writeKeyOther":[1]})", R"({"loginCheckAddend":256})",
                            R"({"writeKeys":[1,2]})", R"({"loginTable":[1,2,3]})"}) {
        EXPECT_FALSE(sim::ParseDriveKeys(bad, keys, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
    std::string plan = R"({"loginPlan":[)";
    for (int k = 0; k < 22; ++k) {
        plan += std::string(k ? "," : "") + "[0,1," + std::to_string(k == 5 ? 21 + 5 : 2) + "]";
    }
    EXPECT_FALSE(sim::ParseDriveKeys(plan + "]}", keys, error));
    EXPECT_NE(error.find("not computed yet"), std::string::npos) << error;
}

TEST(DriveKeys, TheFirmwareAnswerMatchesTheToolsForTheFactoryKeys) {
    // The two are written apart; with the same constants they must agree.
    std::array<std::uint8_t, 21> challenge{};
    for (std::size_t i = 0; i < challenge.size(); ++i) {
        challenge[i] = static_cast<std::uint8_t>(i * 37 + 11);
    }
    for (int code : {0x00, 0x3B, 0xF0}) {
        const auto index = static_cast<std::uint8_t>(code);
        const auto bench = sim::ExpectedLoginAnswer(challenge, index, sim::FactoryDriveKeys());
        const auto tool =
            tamflash::records::ComputeLoginResponse(challenge, index, devcmd::DefaultDeviceSettings());
        EXPECT_TRUE(std::equal(bench.begin(), bench.end(), tool.begin())) << code;
    }
}

TEST(DriveKeys, ADriveWithOtherKeysRefusesTheFactoryKeys) {
    sim::DriveConfig config;
    config.keys.writeKeyOther = {0x11, 0x22};
    config.keys.loginTable[0x40] ^= 0xFF;
    config.keys.loginCheckAddend = 0x01;
    BenchDrive d(config);
    std::vector<std::uint8_t> data(2048, 0x00);
    EXPECT_FALSE(devcmd::WritePHYSectors(d.dev, 64, 1, data));
    EXPECT_EQ(d.dev.direct.SenseArea[2] & 0x0F, 0x07);  // DATA PROTECT
    EXPECT_EQ(d.Sector(64), std::vector<std::uint8_t>(2048, 0xFF));

    // A challenge checked with the factory addend is refused at the login.
    std::vector<std::uint8_t> challenge(512, 0x42);
    challenge[511] =
        tamflash::records::LoginCheckByte(std::span<const std::uint8_t, 511>(challenge.data(), 511),
                                          devcmd::DefaultDeviceSettings().loginCheckAddend);
    ASSERT_TRUE(devcmd::WriteFIFO(d.dev, 0x8E00, 512, challenge));
    std::vector<std::uint8_t> mode(512, 0);
    mode[7] = mode[8] = 1;
    ASSERT_TRUE(devcmd::Login(d.dev, mode));
    EXPECT_EQ(d.Xdata(0x8800)[22], 1);
    std::vector<std::uint8_t> status(1);
    ASSERT_TRUE(devcmd::ReportStatus(d.dev, status));
    EXPECT_EQ(status[0] & 1, 0);
}

TEST(ImageStamp, BenchImagesCarryStampsTheirSumsMatch) {
    auto image = sim::BuildCodeImage("cus.bin");
    const std::span<std::uint8_t, sim::kStampedImageSize> span(image.data(), sim::kStampedImageSize);
    EXPECT_TRUE(sim::StampSumsMatch(span));
    const auto stamp = sim::ReadStamp(span);
    EXPECT_EQ(stamp.name, "cus.bin");
    EXPECT_EQ(stamp.hour, 18);
    for (std::size_t at : {0x0000u, 0x3FFFu, 0x4000u, 0xEFFBu}) {
        auto changed = image;
        changed[at] ^= 0x01;
        EXPECT_FALSE(sim::StampSumsMatch(
            std::span<const std::uint8_t, sim::kStampedImageSize>(changed.data(), sim::kStampedImageSize)))
            << at;
    }
}

}  // namespace
