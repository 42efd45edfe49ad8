// The NAND model: program only clears bits, erase restores 0xFF, the gap between the physical
// and the logical block span, bad-block marks, the audit, and sparse storage.
#include <gtest/gtest.h>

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

}  // namespace
