// The NAND model: program only clears bits, erase restores 0xFF, the gap between the physical
// and the logical block span, bad-block marks, the audit, and sparse storage.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "sim/flash_profile.h"
#include "sim/nand.h"

namespace {

struct NandFixture {
    const sim::FlashProfile& profile;
    std::unique_ptr<sim::MappedRegion> data, spare, blocks, audit;
    std::unique_ptr<sim::Nand> nand;

    explicit NandFixture(const char* name) : profile(*sim::FindFlashProfile(name)) {
        const auto sizes = sim::SizesFor(profile);
        data = sim::MappedRegion::Anonymous(sizes.data);
        spare = sim::MappedRegion::Anonymous(sizes.spare);
        blocks = sim::MappedRegion::Anonymous(sizes.blocks);
        audit = sim::MappedRegion::Anonymous(sizes.audit);
        nand = std::make_unique<sim::Nand>(
            profile, sim::NandRegions{data.get(), spare.get(), blocks.get(), audit.get()});
    }
    std::vector<std::uint8_t> Read(std::uint64_t address) {
        std::vector<std::uint8_t> out(profile.sectorSize);
        nand->ReadSector(*nand->Locate(address), out);
        return out;
    }
};

TEST(Nand, ProgramClearsBitsOnlyAndEraseRestoresTheBlock) {
    NandFixture f("slc2k");
    std::vector<std::uint8_t> a(2048, 0xF0), b(2048, 0x3C);
    const auto at = *f.nand->Locate(64 * 3 + 5);
    f.nand->Program(at, a);
    f.nand->Program(at, b);
    EXPECT_EQ(f.Read(64 * 3 + 5), std::vector<std::uint8_t>(2048, 0x30));
    EXPECT_FALSE(f.nand->IsBlank(3));
    f.nand->Erase(3);
    EXPECT_EQ(f.Read(64 * 3 + 5), std::vector<std::uint8_t>(2048, 0xFF));
    EXPECT_TRUE(f.nand->IsBlank(3));
}

TEST(Nand, AddressesInTheGapReadErasedAndAddressesPastTheFlashDoNotExist) {
    NandFixture f("mlc-loggap");  // 192 sectors in a 256-address span
    const auto gap = f.nand->Locate(200);
    ASSERT_TRUE(gap.has_value());
    EXPECT_TRUE(gap->gap);
    EXPECT_EQ(f.Read(200), std::vector<std::uint8_t>(4096, 0xFF));
    EXPECT_FALSE(f.nand->Locate(f.nand->AddressSpan()).has_value());
    EXPECT_TRUE(f.nand->Locate(f.nand->AddressSpan() - 1).has_value());
}

TEST(Nand, FactoryBadBlocksCarryTheMarkInTheRedundantArea) {
    NandFixture f("small512");
    f.nand->SetFactoryBad(7);
    EXPECT_TRUE(f.nand->IsFactoryBad(7));
    EXPECT_TRUE(f.nand->IsMarkedBad(7));
    std::uint8_t spare[16];
    f.nand->ReadSpare(*f.nand->Locate(7 * 32 + 31), spare);
    EXPECT_EQ(spare[0], 0x00);
    f.nand->ReadSpare(*f.nand->Locate(8 * 32), spare);
    EXPECT_EQ(spare[0], 0xFF);
}

TEST(Nand, AuditListsErasedBlocksAndProgrammedPagesSinceTheMark) {
    NandFixture f("slc2k");
    std::vector<std::uint8_t> zero(2048, 0);
    f.nand->Program(*f.nand->Locate(0), zero);
    f.nand->Erase(1);
    f.nand->MarkAudit();
    EXPECT_TRUE(f.nand->ErasedSinceMark().empty());
    EXPECT_TRUE(f.nand->ProgrammedSinceMark().empty());
    f.nand->Erase(9);
    f.nand->Program(*f.nand->Locate(64 * 2 + 1), zero);
    EXPECT_EQ(f.nand->ErasedSinceMark(), std::vector<std::uint32_t>{9});
    EXPECT_EQ(f.nand->ProgrammedSinceMark(), std::vector<std::uint64_t>{64 * 2 + 1});
}

TEST(Nand, AuditCountsSpareWritesAndBadBlockMarksAsPrograms) {
    NandFixture f("slc2k");
    f.nand->MarkAudit();
    std::uint8_t unchanged[16];
    std::fill(std::begin(unchanged), std::end(unchanged), std::uint8_t{0xFF});
    f.nand->ProgramSpare(*f.nand->Locate(3 * 64), unchanged);
    EXPECT_TRUE(f.nand->ProgrammedSinceMark().empty()) << "all 0xFF changes nothing";
    std::uint8_t mark[16];
    std::copy(std::begin(unchanged), std::end(unchanged), mark);
    mark[0] = 0x00;  // the bad-block mark, as MarkBadBlock writes it in the first and last sector
    f.nand->ProgramSpare(*f.nand->Locate(5 * 64), mark);
    f.nand->ProgramSpare(*f.nand->Locate(5 * 64 + 63), mark);
    EXPECT_TRUE(f.nand->IsMarkedBad(5));
    EXPECT_EQ(f.nand->ProgrammedSinceMark(), (std::vector<std::uint64_t>{5 * 64, 5 * 64 + 63}));
    EXPECT_TRUE(f.nand->IsBlank(5)) << "a mark leaves the data area erased";
}

TEST(Nand, AuditNamesBlocksProgrammedOverDataThatWasNotErased) {
    NandFixture f("slc2k");
    std::vector<std::uint8_t> a(2048, 0x0F), b(2048, 0xF0);
    f.nand->Program(*f.nand->Locate(2 * 64), a);
    f.nand->MarkAudit();
    f.nand->Program(*f.nand->Locate(2 * 64), a);  // the same data again: the sector holds what was sent
    f.nand->Program(*f.nand->Locate(4 * 64), b);  // erased before
    EXPECT_TRUE(f.nand->OverprogrammedSinceMark().empty());
    f.nand->Program(*f.nand->Locate(2 * 64), b);
    EXPECT_EQ(f.nand->OverprogrammedSinceMark(), std::vector<std::uint32_t>{2});
    f.nand->MarkAudit();
    EXPECT_TRUE(f.nand->OverprogrammedSinceMark().empty());
}

TEST(FlashProfiles, EveryProfileKeepsTheBlankCodeAddressReadable) {
    for (const sim::FlashProfile& p : sim::FlashProfiles()) {
        SCOPED_TRACE(p.name);
        EXPECT_GT(p.TotalPages(), 0x8001u);
        EXPECT_NE(p.Model, 0);
        EXPECT_LE(p.Model, 0xEF);
        EXPECT_NE(p._4DSFactor & 0x0F, 0);
        EXPECT_GE(p.maxLogSectors, p.maxPhySectors);
        if (p.chipId[0] == 0x07) {
            EXPECT_EQ(p.Model & 0xF0, 0x70);
            EXPECT_GE(p.MAXBlock, 2048);
            EXPECT_LE(p.maxPhySectors, 32);
        }
    }
}

TEST(FlashProfiles, GeometryIsWhatTheDescriptionsPromise) {
    const auto get = [](const char* name) -> const sim::FlashProfile& {
        const sim::FlashProfile* p = sim::FindFlashProfile(name);
        static const sim::FlashProfile none{};
        EXPECT_NE(p, nullptr) << name;
        return p != nullptr ? *p : none;
    };
    EXPECT_EQ(get("interleave-k8g").TotalBlocks(), 16384u);
    EXPECT_EQ(get("interleave-k8g").dualDetect & 0x04, 0x04);
    EXPECT_EQ(get("mlc8k-64g").CapacityBytes(), 64ull << 30);
    EXPECT_EQ(get("toshiba-d3").BlocksPerChip(), 8u * 512 + 2 * 32);
    EXPECT_EQ(get("toshiba-d3").Toshiba_MLC2, 1);
    EXPECT_EQ(get("toshiba-d5").BlocksPerChip(), 16u * 512 + 4 * 32);
    EXPECT_EQ(get("toshiba-d5").TotalBlocks(), 2u * (16 * 512 + 4 * 32));
    EXPECT_EQ(get("toshiba-d5").Toshiba_MLC2, 3);
    EXPECT_EQ(get("mlc-loggap").maxLogSectors, 256);
    EXPECT_EQ(get("mlc-loggap").maxPhySectors, 192);
    EXPECT_EQ(get("dual-pair").DualMode & 0x80, 0x80);
    EXPECT_EQ(get("dual-pair").fwSelect, 2);
    EXPECT_TRUE(get("sandisk-mlc").IsMlc());
    EXPECT_FALSE(get("slc2k").IsMlc());
    EXPECT_EQ(sim::FindFlashProfile("no-such-part"), nullptr);
}

// Every field in its place: the maker-0x07 part is the one with spare-area fields set.
TEST(FlashProfiles, EncodedRecordPutsEveryFieldAtItsOffset) {
    const std::array<std::uint8_t, sim::kFlashParamsSize> expected{
        0x72, 0x05, 0x01, 0x08, 0x00, 0x01, 0x01, 0x00, 0x20, 0x07, 0xD0, 0x01, 0x00, 0x20, 0x0F, 0x00, 0x10,
        0x03, 0xF0, 0x04, 0x00, 0x01, 0x02, 0x00, 0x00, 0x00, 0x12, 0x34, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(sim::EncodeFlashParams(*sim::FindFlashProfile("maker07"), 0x1234), expected);
    // Byte 2 counts 512-byte units of a block in 256s; byte 30 the dual mode, 33 the firmware choice.
    EXPECT_EQ(sim::EncodeFlashParams(*sim::FindFlashProfile("mlc8k-64g"), 0)[2], 0x10);
    const auto dual = sim::EncodeFlashParams(*sim::FindFlashProfile("dual-pair"), 0);
    EXPECT_EQ(dual[30], 0x81);
    EXPECT_EQ(dual[33], 0x02);
}

}  // namespace
