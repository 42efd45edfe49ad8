// The maintenance commands end to end on a simulated drive, with the drive's audit proving that
// each touched only its target blocks.
#include <gtest/gtest.h>

#include "tests/tamflash/prepare/bench_run.h"

namespace {

using benchtest::BenchRun;

class MaintenanceBench : public BenchRun {};

TEST_F(MaintenanceBench, Er3RangeErasesItsBlocksOnly) {
    Attach("small512", {5});
    const std::string t = Tamflash({"-er3", "3", "4"});
    EXPECT_NE(t.find("Erase StartAddr=3,SectorNumber=4\n"), std::string::npos) << t;
    EXPECT_NE(t.find("\nErase block     6, Bad block=   1 "), std::string::npos) << t;
    EXPECT_EQ(t.find("Total Erase block"), std::string::npos);
    EXPECT_EQ(Erased(), (std::set<std::uint32_t>{3, 4, 6}));
    for (std::uint32_t b : Programmed()) EXPECT_EQ(b, 5u);  // only the marks of the bad block
}

TEST_F(MaintenanceBench, Er3RangeNamesEveryBlockItMarksTheLastOneIncluded) {
    Attach("small512", {4, 6});
    const std::string t = Tamflash({"-er3", "3", "4"});
    EXPECT_NE(t.find("\nBlock 4 (sector 80) did not erase: marked bad"), std::string::npos) << t;
    EXPECT_NE(t.find("\nBlock 6 (sector c0) did not erase: marked bad"), std::string::npos) << t;
    EXPECT_EQ(t.find("Block 3 (sector"), std::string::npos) << t;
    EXPECT_EQ(t.find("Block 5 (sector"), std::string::npos) << t;
}

TEST_F(MaintenanceBench, Er3WholeFlashListsFactoryBadBlocks) {
    Attach("small512", {5, 300});
    const std::string t = Tamflash({"-er3"});
    EXPECT_NE(t.find("Total Block Count = 0x800(2048)\n"), std::string::npos);
    const std::string summary =
        "\nTotal Erase block=2048, Bad block=2\n"
        "0 : a0(sector), Block No. = 5\n"
        "1 : 2580(sector), Block No. = 12c\n";
    EXPECT_NE(t.find(summary), std::string::npos) << t.substr(t.size() - 400);
    EXPECT_EQ(Erased().size(), 2046u);
}

TEST_F(MaintenanceBench, Er1OnlyDumpsRedundantAreas) {
    Attach("small512");
    Tamflash({"-er1", "0", "3"});
    EXPECT_TRUE(Erased().empty());
    EXPECT_TRUE(Programmed().empty());
}

TEST_F(MaintenanceBench, RevertListsBlocksThatFailToProgramSlcAndMlc) {
    for (const char* profile : {"slc2k", "hynix-mlc"}) {
        SCOPED_TRACE(profile);
        Attach(profile);
        const std::uint32_t last = drive->Profile().TotalBlocks() - 1;
        Fault(sim::BlockFault(sim::FaultKind::ProgramFailure, last - 1));
        const std::string t = Tamflash({"-revert", [&] {
                                            char w[16];
                                            std::snprintf(w, sizeof w, "%x", last - 3);
                                            return std::string(w);
                                        }()});
        EXPECT_NE(t.find("\nTotal Erase block=3, Bad block=1\n"), std::string::npos)
            << t.substr(t.size() - 600);
        EXPECT_EQ(Erased(), (std::set<std::uint32_t>{last - 3, last - 2, last}));
        for (std::uint32_t b : Programmed()) EXPECT_GE(b, last - 3);
    }
}

TEST_F(MaintenanceBench, RevertToleranceFollowsTheCellType) {
    // two flipped bytes in one 512-byte unit: tolerated on SLC, a bad block on MLC
    for (const char* profile : {"slc2k", "hynix-mlc"}) {
        SCOPED_TRACE(profile);
        Attach(profile);
        const std::uint32_t last = drive->Profile().TotalBlocks() - 1;
        const std::uint32_t sector = last * drive->Profile().maxLogSectors + 1;
        Fault(sim::BitFlipFault(sector, 100, 0x01));
        Fault(sim::BitFlipFault(sector, 200, 0x01));
        char w[16];
        std::snprintf(w, sizeof w, "%x", last);
        const std::string t = Tamflash({"-revert", w});
        const bool mlc = std::string(profile) == "hynix-mlc";
        EXPECT_NE(t.find(mlc ? "Bad block=1\n" : "Bad block=0\n"), std::string::npos)
            << t.substr(t.size() - 400);
    }
}

TEST_F(MaintenanceBench, ChkblkEveryModeTouchesNoBlock) {
    Attach("dual-pair", {9});
    for (const char* mode : {"0", "1", "2", "3", "4"}) {
        SCOPED_TRACE(mode);
        const std::string t = Tamflash({"-chkblk", mode});
        EXPECT_NE(t.find(std::string("\nChkblk_mode=") + mode), std::string::npos);
        EXPECT_NE(t.find("\nPB_bad="), std::string::npos) << t.substr(t.size() - 600);
        EXPECT_TRUE(Erased().empty());
        EXPECT_TRUE(Programmed().empty());
        const bool pair = std::string(mode) == "1" || std::string(mode) == "3" || std::string(mode) == "4";
        EXPECT_EQ(t.find(",bL2P_pair") != std::string::npos, pair);
    }
}

TEST_F(MaintenanceBench, ChkblkToshibaD3ZoneStarts) {
    Attach("toshiba-d3");
    const std::string t = Tamflash({"-chkblk1", "0"});
    EXPECT_NE(t.find(" Toshiba_MLC2=1"), std::string::npos);
    EXPECT_NE(t.find("\n[C,Z]= 0, 3,( 600)"), std::string::npos) << t.substr(t.size() - 800);
    // the profile reports eight zones; the 32-block zones (0x1000 on) are the unit tests' business
    EXPECT_NE(t.find("\n[C,Z]= 0, 7,( e00)"), std::string::npos) << t.substr(t.find("imaxBlocks"));
}

}  // namespace
