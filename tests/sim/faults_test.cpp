// Injected faults: platform failures and CHECK CONDITION on the Nth request of a name, grown
// bad blocks, program failures, bit flips, not-ready answers and a drive that drops off.
#include <gtest/gtest.h>

#include "sim/faults.h"
#include "sim_fixture.h"

namespace {

using simtest::BenchDrive;

void Inject(BenchDrive& d, const sim::FaultRule& rule) {
    std::string error;
    ASSERT_TRUE(sim::AddFault(d.drive->Media(), rule, error)) << error;
}

TEST(Faults, NthRequestOfANameFailsOnce) {
    BenchDrive d;
    Inject(d, sim::PlatformFault("GetChipID", 2, 31));
    Inject(d, sim::CheckFault("Inquiry", 1, 0x03, 0x11, 0x00));
    EXPECT_TRUE(devcmd::GetChipID(d.dev, 1, 0xFF, 0));
    EXPECT_FALSE(devcmd::GetChipID(d.dev, 1, 0xFF, 0));
    EXPECT_EQ(d.dev.lastIo.lastError, 31u);
    EXPECT_TRUE(devcmd::GetChipID(d.dev, 1, 0xFF, 0));
    EXPECT_FALSE(devcmd::Inquiry(d.dev));
    EXPECT_EQ(d.dev.buffered.header.ScsiStatus, 0x02);
    EXPECT_EQ(d.dev.buffered.SenseArea[2], 0x03);
    EXPECT_EQ(d.dev.buffered.SenseArea[12], 0x11);
    EXPECT_TRUE(devcmd::Inquiry(d.dev));
}

TEST(Faults, TheNthRequestOfAnyNameFailsWhateverItIs) {
    BenchDrive d;
    Inject(d, sim::CheckFault(sim::kAnyRequest, 3, 0x03, 0x11, 0x00));
    Inject(d, sim::PlatformFault(sim::kAnyRequest, 5, 31));
    EXPECT_TRUE(devcmd::Inquiry(d.dev));
    EXPECT_TRUE(devcmd::GetChipID(d.dev, 1, 0xFF, 0));
    EXPECT_FALSE(devcmd::Inquiry(d.dev));
    EXPECT_EQ(d.dev.buffered.header.ScsiStatus, 0x02);
    EXPECT_TRUE(devcmd::Inquiry(d.dev));
    EXPECT_FALSE(devcmd::GetChipID(d.dev, 1, 0xFF, 0));
    EXPECT_EQ(d.dev.lastIo.lastError, 31u);
    EXPECT_TRUE(devcmd::GetChipID(d.dev, 1, 0xFF, 0)) << "each rule fires once";
    // Each rule keeps the request it answered, so a sweep can tell which one failed.
    EXPECT_EQ(sim::FiredRequestName(d.drive->Media().faults[0]), "Inquiry");
    EXPECT_EQ(sim::FiredRequestName(d.drive->Media().faults[1]), "GetChipID");
}

TEST(FaultsDeathTest, TheRequestLimitStopsARunawayProgram) {
    BenchDrive d;
    Inject(d, sim::RequestLimitFault(4));
    EXPECT_EXIT(
        {
            for (int i = 0; i < 100; ++i) {
                devcmd::ContinueRegardless(devcmd::Inquiry(d.dev), "the test checks the bench stops");
            }
        },
        ::testing::ExitedWithCode(sim::kRequestLimitExitStatus), "more than 4 requests");
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(devcmd::Inquiry(d.dev)) << "the limit lets the first four through";
    }
}

TEST(Faults, GrownBadBlockAndProgramFailure) {
    BenchDrive d;
    Inject(d, sim::BlockFault(sim::FaultKind::EraseFailure, 7));
    Inject(d, sim::BlockFault(sim::FaultKind::ProgramFailure, 8));
    EXPECT_FALSE(devcmd::PHYEraseWithReturn(d.dev, 7 * 64).ReplyByteIs(0));
    EXPECT_TRUE(devcmd::PHYEraseWithReturn(d.dev, 6 * 64).ReplyByteIs(0));
    std::vector<std::uint8_t> data(2048, 0);
    EXPECT_FALSE(devcmd::WritePHYSectors(d.dev, 8 * 64, 1, data));
    EXPECT_EQ(d.dev.direct.SenseArea[2], 0x03);
    EXPECT_EQ(d.Sector(8 * 64), std::vector<std::uint8_t>(2048, 0xFF));
}

TEST(Faults, FactoryBadBlocksNeverErase) {
    sim::DriveConfig config;
    config.factoryBadBlocks = {12};
    BenchDrive d(config);
    EXPECT_FALSE(devcmd::PHYEraseWithReturn(d.dev, 12 * 64 + 3).ReplyByteIs(0));
    std::vector<std::uint8_t> spare(16);
    ASSERT_TRUE(devcmd::ReadRedundant(d.dev, 12 * 64, spare, false));
    EXPECT_EQ(spare[0], 0x00);
}

TEST(Faults, BitFlipsChangeOnlyTheNamedSectorRead) {
    BenchDrive d;
    Inject(d, sim::BitFlipFault(70, 5, 0x81));
    EXPECT_EQ(d.Sector(70)[5], 0x7E);
    EXPECT_EQ(d.Sector(69, 3)[2048 + 5], 0x7E);
    EXPECT_EQ(d.Sector(71)[5], 0xFF);
}

TEST(Faults, DriveDropsOffAfterNRequests) {
    BenchDrive d;
    d.drive->Media().removeAfter = 3;
    EXPECT_TRUE(devcmd::Inquiry(d.dev));
    EXPECT_TRUE(devcmd::Inquiry(d.dev));
    EXPECT_FALSE(devcmd::Inquiry(d.dev));
    EXPECT_FALSE(d.dev.lastIo.ok);
    EXPECT_FALSE(devcmd::TestUnitReady(d.dev));
}

TEST(Faults, UnknownNamesAndAFullTableAreRefused) {
    BenchDrive d;
    std::string error;
    EXPECT_FALSE(sim::AddFault(d.drive->Media(), sim::PlatformFault("Bogus", 1, 5), error));
    for (int i = 0; i < sim::kMaxFaults; ++i) {
        ASSERT_TRUE(sim::AddFault(d.drive->Media(), sim::BlockFault(sim::FaultKind::EraseFailure, 1), error));
    }
    EXPECT_FALSE(sim::AddFault(d.drive->Media(), sim::BlockFault(sim::FaultKind::EraseFailure, 1), error));
    sim::ClearFaults(d.drive->Media());
    EXPECT_TRUE(devcmd::PHYEraseWithReturn(d.dev, 64).ReplyByteIs(0));
}

}  // namespace
