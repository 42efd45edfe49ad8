#include "tamflash/records/info_block.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "tamflash/records/block_checksum.h"
#include "tests/tamflash/records/flash_memory.h"
#include "tests/tamflash/records/test_context.h"

namespace {

using namespace tamflash::records;
using recordstest::AddressOf;
using recordstest::kReadPHYSectors;
using recordstest::kWritePHYSectors;
using ::testing::HasSubstr;
using ::testing::Not;

using Block = std::array<std::uint8_t, 512>;

TEST(InfoBlockChecksum, QuarterWithOnlyTheSignature) {
    Block b{};
    std::memcpy(b.data(), "CodeMark", 8);
    StoreInfoBlockChecksums(b.data());
    EXPECT_EQ(b[0x7E], 0x98);
    EXPECT_EQ(b[0x7F], 0x60);
    // Quarters that are all zero get the checksum 0x0000.
    for (std::size_t off : {0xFEu, 0x17Eu, 0x1FEu}) {
        EXPECT_EQ(b[off], 0);
        EXPECT_EQ(b[off + 1], 0);
    }
    EXPECT_TRUE(InfoBlockChecksumsValid(b.data()));
}

TEST(InfoBlockChecksum, EveryQuarterIsChecked) {
    Block b{};
    for (std::size_t i = 0; i < b.size(); ++i) {
        b[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    StoreInfoBlockChecksums(b.data());
    ASSERT_TRUE(InfoBlockChecksumsValid(b.data()));
    for (std::size_t q = 0; q < 4; ++q) {
        Block broken = b;
        broken[q * 128 + 5] ^= 0x01;
        EXPECT_FALSE(InfoBlockChecksumsValid(broken.data())) << q;
        broken = b;
        broken[q * 128 + 127] ^= 0x10;  // the checksum word itself
        EXPECT_FALSE(InfoBlockChecksumsValid(broken.data())) << q;
    }
}

TEST(InfoBlockChecksum, WordSumWrapsAtSixteenBits) {
    const std::uint8_t words[] = {0xFF, 0xFF, 0x00, 0x02, 0x00, 0x00};
    EXPECT_EQ(SumBigEndianWords(words, 2), 0x0001);
    EXPECT_EQ(StoredBlockChecksum(words, 2), 0xFFFF);
}

struct Addr1Case {
    std::uint32_t codeAddr;
    std::uint8_t attribute, factor;
    std::optional<std::uint32_t> addr1;
};

void PrintTo(const Addr1Case& c, std::ostream* os) {
    *os << std::hex << c.codeAddr << "/" << unsigned{c.attribute} << "/" << unsigned{c.factor};
}

class Addr1 : public ::testing::TestWithParam<Addr1Case> {};

TEST_P(Addr1, FromCodeAddr) {
    const Addr1Case& c = GetParam();
    EXPECT_EQ(ComputeAddr1(c.codeAddr, c.attribute, c.factor), c.addr1);
}

INSTANTIATE_TEST_SUITE_P(Cases, Addr1,
                         ::testing::Values(Addr1Case{0x1000, 0x28, 0x54, 0x102},
                                           Addr1Case{0x1000, 0x08, 0x54, 0x402},
                                           Addr1Case{0x1000, 0x28, 0x50, 0x102},  // shift needs no divisor
                                           Addr1Case{0x1000, 0x2C, 0x53, 0x1000 / 3 + 2},
                                           Addr1Case{0x1000, 0x08, 0x50, std::nullopt},
                                           Addr1Case{0x123456, 0x08, 0x51, 0x123458}));

Block SampleBlock(std::uint8_t attribute) {
    Block b{};
    std::memcpy(b.data(), "CodeMark", 8);
    b[info::VendorID] = 0x1A;
    b[info::VendorID + 1] = 0x2B;
    b[info::F_CFG] = 0x0F;
    b[info::Attribute] = attribute;
    b[info::Flash_4DSFactor] = 0x54;
    devcmd::PutBe16(b.data() + info::maxPhySectors, 0x80);
    return b;
}

TEST(BuildInfoBlockImage, SmallSectorDefaultsChecksumsAndZoneSector) {
    const Block block = SampleBlock(0x04);
    std::array<std::uint8_t, 1024> zone{};
    for (std::size_t i = 0; i < zone.size(); ++i) {
        zone[i] = static_cast<std::uint8_t>(i + 1);
    }
    const auto image = BuildInfoBlockImage(block, zone, 0x1000);
    ASSERT_TRUE(image);
    const auto& bytes = image->bytes;
    EXPECT_EQ(bytes[info::FlashTiming], 0x44);
    EXPECT_EQ(bytes[info::F_CFG], 0x07);
    EXPECT_EQ(image->addr1, 0x402u);
    EXPECT_EQ(bytes[info::addr1], 0x04);
    EXPECT_EQ(bytes[info::addr1 + 1], 0x02);
    EXPECT_TRUE(InfoBlockChecksumsValid(bytes.data()));
    EXPECT_TRUE(std::equal(zone.begin(), zone.begin() + 256, bytes.begin() + 512));
    EXPECT_TRUE(std::all_of(bytes.begin() + 768, bytes.end(), [](std::uint8_t v) { return v == 0; }));
    // The input block is not changed.
    EXPECT_EQ(block[info::FlashTiming], 0);
}

TEST(BuildInfoBlockImage, LargeSectorsAndSetTimingKeepTheirValues) {
    Block block = SampleBlock(0x08);
    EXPECT_EQ(BuildInfoBlockImage(block, {}, 0x1000)->bytes[info::F_CFG], 0x0F);
    EXPECT_EQ(BuildInfoBlockImage(block, {}, 0x1000)->bytes[info::FlashTiming], 0);
    block = SampleBlock(0x04);
    block[info::FlashTiming] = 0x33;
    EXPECT_EQ(BuildInfoBlockImage(block, {}, 0x1000)->bytes[info::FlashTiming], 0x33);
}

TEST(BuildInfoBlockImage, RecomputedChecksumsFollowAChangedField) {
    Block block = SampleBlock(0x08);
    auto first = BuildInfoBlockImage(block, {}, 0x1000);
    ASSERT_TRUE(first);
    std::copy_n(first->bytes.begin(), 512, block.begin());
    block[info::ProductName] = 'Z';
    block[info::ReqStr_Product + 3] = 0x77;
    EXPECT_FALSE(InfoBlockChecksumsValid(block.data()));
    auto second = BuildInfoBlockImage(block, {}, 0x1000);
    ASSERT_TRUE(second);
    EXPECT_TRUE(InfoBlockChecksumsValid(second->bytes.data()));
}

TEST(BuildInfoBlockImage, RefusesAZeroDivisor) {
    Block block = SampleBlock(0x08);
    block[info::Flash_4DSFactor] = 0x50;
    EXPECT_FALSE(BuildInfoBlockImage(block, {}, 0x1000));
}

// WriteInfoBlock against the recording fake volume, with a flash that keeps what is written.
struct WriteFixture {
    recordstest::TestContext t;
    recordstest::FlashMemory flash;

    WriteFixture(std::uint32_t sectorSize, std::uint8_t attribute) {
        t.ctx.dev.sectorSize = sectorSize;
        t.ctx.Code_Addr = 0x1000;
        const Block b = SampleBlock(attribute);
        std::copy(b.begin(), b.end(), t.ctx.InfoBlock.begin());
        t.ctx.ZoneBLKNUM[0] = 0x12;
        t.ctx.ZoneBLKNUM[255] = 0x34;
        t.ctx.ZoneBLKNUM[256] = 0x56;  // beyond the written table
        t.volume.responder = [this](const testsupport::SentRequest& r) { return flash(r); };
    }
};

TEST(WriteInfoBlock, SmallSectorsWriteBlockZoneSectorAndLastSector) {
    WriteFixture f(512, 0x04);
    ASSERT_TRUE(WriteInfoBlock(f.t.ctx));

    const auto& sent = f.t.volume.sent;
    ASSERT_EQ(sent.size(), 6u);
    const std::uint32_t addrs[] = {0x1000, 0x1001, 0x107F, 0x1000, 0x1001, 0x107F};
    const std::uint8_t ops[] = {kWritePHYSectors, kWritePHYSectors, kWritePHYSectors,
                                kReadPHYSectors,  kReadPHYSectors,  kReadPHYSectors};
    for (std::size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].cdb[0], ops[i]) << i;
        EXPECT_EQ(AddressOf(sent[i]), addrs[i]) << i;
        EXPECT_EQ(sent[i].length, 512u) << i;
        EXPECT_EQ(sent[i].cdb[8], 1) << i;
    }
    const auto& block = sent[0].dataOut;
    EXPECT_EQ(0, std::memcmp(block.data(), "CodeMark", 8));
    EXPECT_EQ(block[info::FlashTiming], 0x44);
    EXPECT_EQ(block[info::F_CFG], 0x07);
    EXPECT_TRUE(InfoBlockChecksumsValid(block.data()));
    EXPECT_EQ(sent[1].dataOut, sent[2].dataOut);
    EXPECT_EQ(sent[1].dataOut[0], 0x12);
    EXPECT_EQ(sent[1].dataOut[255], 0x34);
    EXPECT_EQ(sent[1].dataOut[256], 0x00);

    // The block in memory is the finalised one; WriteBuffer is cleared after success.
    EXPECT_TRUE(std::equal(block.begin(), block.end(), f.t.ctx.InfoBlock.begin()));
    EXPECT_TRUE(
        std::all_of(f.t.writeStore.begin(), f.t.writeStore.end(), [](std::uint8_t v) { return v == 0; }));

    const std::string& text = f.t.Text();
    EXPECT_THAT(text,
                HasSubstr("\nCode_Addr=1000,tempbuffer.Flash_4DSFactor=54\naddr1=402\nLastSEC=7f "
                          "\nWINFO StartAddr=1000,SectorNumber=1,sectorSize200\n,StartAddr+LastSEC=107f\n"));
    EXPECT_THAT(text, HasSubstr("\nWrt_info verified ok"));
    EXPECT_THAT(text, Not(HasSubstr("Error WINFO")));
    EXPECT_THAT(text, Not(HasSubstr("\nVoltageCTL=")));
}

TEST(WriteInfoBlock, LargeSectorsCarryBlockAndZoneSectorInOneSector) {
    WriteFixture f(2048, 0x28);
    ASSERT_TRUE(WriteInfoBlock(f.t.ctx));
    const auto& sent = f.t.volume.sent;
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].cdb[0], kWritePHYSectors);
    EXPECT_EQ(AddressOf(sent[0]), 0x1000u);
    EXPECT_EQ(sent[1].cdb[0], kWritePHYSectors);
    EXPECT_EQ(AddressOf(sent[1]), 0x107Fu);
    EXPECT_EQ(sent[2].cdb[0], kReadPHYSectors);
    EXPECT_EQ(AddressOf(sent[2]), 0x1000u);
    EXPECT_EQ(sent[3].cdb[0], kReadPHYSectors);  // the zone copy
    EXPECT_EQ(AddressOf(sent[3]), 0x107Fu);
    for (const auto& r : sent) {
        EXPECT_EQ(r.length, 2048u);
    }
    const auto& sector = sent[0].dataOut;
    EXPECT_TRUE(InfoBlockChecksumsValid(sector.data()));
    EXPECT_EQ(sector[info::addr1], 0x01);
    EXPECT_EQ(sector[info::addr1 + 1], 0x02);
    EXPECT_EQ(sector[512], 0x12);
    // Beyond the 1024-byte image the sectors hold the erased state.
    EXPECT_TRUE(std::all_of(sector.begin() + 1024, sector.end(), [](std::uint8_t v) { return v == 0xFF; }));
    EXPECT_TRUE(std::equal(sector.begin() + 512, sector.end(), sent[1].dataOut.begin()));
    EXPECT_TRUE(std::all_of(sent[1].dataOut.begin() + 512, sent[1].dataOut.end(),
                            [](std::uint8_t v) { return v == 0xFF; }));
}

TEST(WriteInfoBlock, DifferencesAreReportedUpToEighteen) {
    WriteFixture f(2048, 0x28);
    f.flash.corruptRead = [](std::uint32_t, std::vector<std::uint8_t>& data) {
        for (std::size_t i = 100; i < 120; ++i) {
            data[i] ^= 0xFF;
        }
        data[1500] ^= 0xFF;  // beyond the compared image
    };
    EXPECT_FALSE(WriteInfoBlock(f.t.ctx));
    const std::string& text = f.t.Text();
    std::size_t lines = 0;
    for (std::size_t pos = text.find("\nError WINFO A="); pos != std::string::npos;
         pos = text.find("\nError WINFO A=", pos + 1)) {
        ++lines;
    }
    EXPECT_EQ(lines, 18u);
    const std::uint8_t written = f.t.writeStore[100];
    char first[64];
    std::snprintf(first, sizeof first, "\nError WINFO A=64,W=%x,R=%x ", written, written ^ 0xFF);
    EXPECT_THAT(text, HasSubstr(first));
    EXPECT_THAT(text, HasSubstr("A=75,"));
    EXPECT_THAT(text, Not(HasSubstr("A=76,")));
    EXPECT_THAT(text, Not(HasSubstr("verified ok")));
    // WriteBuffer keeps the image for a retry.
    EXPECT_EQ(0, std::memcmp(f.t.writeStore.data(), "CodeMark", 8));
}

// A read that did not come back is not compared: whatever the buffer holds proves nothing.
TEST(WriteInfoBlock, FailedReadIsAFailedVerification) {
    WriteFixture f(512, 0x04);
    f.t.volume.responder = [](const testsupport::SentRequest& r) {
        testsupport::Reply reply;
        reply.ok = r.cdb[0] != kReadPHYSectors;
        return reply;
    };
    EXPECT_FALSE(WriteInfoBlock(f.t.ctx));
    EXPECT_THAT(f.t.Text(), HasSubstr("\nError WINFO the read-back of A(1000) failed "));
    EXPECT_THAT(f.t.Text(), Not(HasSubstr("verified ok")));
}

// The zone sector's copy in the block's last sector is read back and compared too.
TEST(WriteInfoBlock, WrongZoneCopyFailsTheVerification) {
    WriteFixture f(2048, 0x28);
    f.flash.corruptRead = [](std::uint32_t addr, std::vector<std::uint8_t>& data) {
        if (addr == 0x107F) {
            data[3] ^= 0x40;
        }
    };
    EXPECT_FALSE(WriteInfoBlock(f.t.ctx));
    EXPECT_THAT(f.t.Text(), HasSubstr("\nError WINFO zone copy A=3,"));
    EXPECT_THAT(f.t.Text(), Not(HasSubstr("verified ok")));
}

TEST(WriteInfoBlock, Maker07PrintsTheSummary) {
    WriteFixture f(2048, 0x28);
    f.t.ctx.dev.bMaker07 = true;
    auto& b = f.t.ctx.InfoBlock;
    b[info::VoltageCTL] = 0x21;
    b[info::SYSCLK_CTL] = 0x05;
    b[info::Security] = 0x01;
    b[info::ErrNUMUp] = 0x0A;
    devcmd::PutBe16(b.data() + info::EraseMaxCount, 0x1234);
    devcmd::PutBe16(b.data() + info::HideBlk, 0x0040);
    b[info::EraseUpdateTime] = 0x07;
    devcmd::PutBe16(b.data() + info::Maxused, 0x0203);
    ASSERT_TRUE(WriteInfoBlock(f.t.ctx));
    EXPECT_THAT(f.t.Text(), HasSubstr("\nLastSEC=7f \nVoltageCTL=21\nSYSCLK_CTL=5\nSecurity=1\nErrNUMUp=a"
                                      "\nErMax_CountL=1234\nHideBlk=40\nEraseUpdateTime=7\nMaxused=203\n"
                                      "\nWINFO StartAddr=1000"));
}

TEST(WriteInfoBlock, RefusesWhatCannotBePlaced) {
    {
        WriteFixture f(512, 0x04);
        f.t.ctx.InfoBlock[info::Flash_4DSFactor] = 0x50;
        EXPECT_FALSE(WriteInfoBlock(f.t.ctx));
        EXPECT_TRUE(f.t.volume.sent.empty());
        EXPECT_THAT(f.t.Text(), HasSubstr("Error WINFO addr1"));
    }
    {
        WriteFixture f(512, 0x04);
        devcmd::PutBe16(f.t.ctx.InfoBlock.data() + info::maxPhySectors, 0);
        EXPECT_FALSE(WriteInfoBlock(f.t.ctx));
        EXPECT_TRUE(f.t.volume.sent.empty());
        EXPECT_THAT(f.t.Text(), HasSubstr("Error WINFO maxPhySectors=0"));
    }
    {
        WriteFixture f(4096, 0x28);
        f.t.ctx.WriteBuffer.size = 4096;  // no room for a whole sector written from offset 512
        EXPECT_FALSE(WriteInfoBlock(f.t.ctx));
        EXPECT_TRUE(f.t.volume.sent.empty());
    }
}

}  // namespace
