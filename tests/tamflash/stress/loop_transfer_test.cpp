// "-LTT" and "-RR".
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tamflash/stress/stress_commands.h"
#include "tests/tamflash/memory/memory_drive.h"

namespace {

using Bench = memtest::MemoryDrive;
using ::testing::HasSubstr;

std::size_t Occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

struct SectorCase {
    const char* profile;
    std::uint16_t sectorSize;
    unsigned sectors;
};

class LoopTransferDefaults : public ::testing::TestWithParam<SectorCase> {};

TEST_P(LoopTransferDefaults, RunOneLoopOf255TestCommandsBetweenReadsOf48KiB) {
    const SectorCase& c = GetParam();
    Bench bench({"tf", "f:", "-LTT"}, testsupport::BenchDrive::WithProfile(c.profile));
    devcmd::PutBe16(&bench.xdata[0x46EC], 0x0003);  // the controller counts each test command
    tamflash::RunLoopTransferTest(bench.ctx);

    char read[40];
    std::snprintf(read, sizeof read, "ReadPHYSectors 0 %u", c.sectors);
    std::vector<std::string> expected{"GetPhyInquiry", read};
    expected.insert(expected.end(), 255, "LTTCommand");
    expected.insert(expected.end(), {read, "ReadXdata 46EC"});
    EXPECT_EQ(bench.Names(), expected);
    const auto& ltt = bench.volume.sent[2];
    EXPECT_EQ(ltt.cdb[1], 0x00);  // command code 0
    EXPECT_EQ(ltt.length, 0u);    // data length 0
    char lines[160];
    std::snprintf(
        lines, sizeof lines,
        ",i=%x,sectorSize=%x,LTT command=0,Loop_total=1\n\rLoop=     100H(     256),XmlcCounter= 102H( 258)",
        c.sectors, c.sectorSize);
    EXPECT_EQ(bench.Text(), lines);
    EXPECT_EQ(bench.ctx.WriteBuffer.size, 0x10000u);
}

INSTANTIATE_TEST_SUITE_P(SectorSizes, LoopTransferDefaults,
                         ::testing::Values(SectorCase{"small512", 512, 96}, SectorCase{"slc2k", 2048, 24},
                                           SectorCase{"samsung-mlc4k", 4096, 12}),
                         [](const auto& p) { return "Of" + std::to_string(p.param.sectorSize); });

TEST(LoopTransfer, PassesTheArgumentsAndRunsEveryLoop) {
    Bench bench({"tf", "f:", "-LTT", "5A", "3", "200"});
    tamflash::RunLoopTransferTest(bench.ctx);
    EXPECT_EQ(bench.Count("LTTCommand"), 3u * 255);
    const auto& ltt = bench.volume.sent[2];
    EXPECT_EQ(ltt.cdb[1], 0x5A);
    EXPECT_EQ(ltt.length, 0x200u);
    EXPECT_THAT(bench.Text(), HasSubstr("LTT command=5a,Loop_total=3\n"));
    EXPECT_THAT(bench.Text(), HasSubstr("\rLoop=     300H(     768)"));
}

TEST(LoopTransfer, ReportsDifferencesAndGoesOnWhileThereAreFewOfThem) {
    Bench bench({"tf", "f:", "-LTT", "0", "2"});
    int reads = 0;
    bench.bench.OnSectorRead([&](std::uint32_t address, std::span<std::uint8_t> s) {
        if (address == 0 && reads++ > 0) {  // the reference read is clean
            s[0x10] = 0xAB;
        }
    });
    tamflash::RunLoopTransferTest(bench.ctx);
    EXPECT_EQ(bench.Count("LTTCommand"), 2u * 255);
    EXPECT_EQ(Occurrences(bench.Text(), "Error 4010 S=ff,D=ab\n "), 2u);  // offset in the firmware image
    EXPECT_EQ(bench.Count("ReadXdata 46EC"), 2u);
}

TEST(LoopTransfer, EndsAtTheSeventeenthDifferenceOfALoop) {
    Bench bench({"tf", "f:", "-LTT", "0", "2"});
    int reads = 0;
    bench.bench.OnSectorRead([&](std::uint32_t address, std::span<std::uint8_t> s) {
        if (address == 0 && reads++ > 0) {
            for (std::size_t i = 0; i < 40; ++i) s[i] = 0x00;
        }
    });
    tamflash::RunLoopTransferTest(bench.ctx);
    EXPECT_EQ(Occurrences(bench.Text(), "Error "), 17u);
    EXPECT_THAT(bench.Text(), ::testing::EndsWith("Error 4010 S=ff,D=0\n "));
    EXPECT_EQ(bench.Count("LTTCommand"), 255u);
    EXPECT_EQ(bench.Count("ReadXdata"), 0u);
}

TEST(LoopTransfer, AZeroSectorSizeIsRefused) {
    Bench bench({"tf", "f:", "-LTT"});
    // Flash parameters no drive reports: a sector size of 0.
    testsupport::Reply params;
    const auto record = bench.bench.FlashParams();
    params.data.assign(record.begin(), record.end());
    devcmd::PutBe16(&params.data[22], 0);
    bench.volume.replies.push_back(params);
    tamflash::RunLoopTransferTest(bench.ctx);
    EXPECT_EQ(bench.Names(), std::vector<std::string>{"GetPhyInquiry"});
    EXPECT_THAT(bench.Text(), HasSubstr("test not run"));
}

TEST(RepeatedRead, ReadsFourTimesAdvancingByTheCount) {
    Bench bench({"tf", "f:", "-RR", "100", "8"});
    bench.ctx.Reallocate(bench.ctx.ReadBuffer, 0x10000);
    tamflash::RunRepeatedRead(bench.ctx);
    EXPECT_EQ(bench.Names(), (std::vector<std::string>{"ReadLBASectors 100 8", "ReadLBASectors 108 8",
                                                       "ReadLBASectors 110 8", "ReadLBASectors 118 8"}));
    EXPECT_EQ(bench.volume.sent[0].length, 8u * 512);
    EXPECT_THAT(bench.Text(),
                ::testing::StartsWith("\nStartAddr=100,SectorNumber=8Read   8 sectors at 100.\n"));
    EXPECT_THAT(bench.Text(), HasSubstr("\nStartAddr=118,SectorNumber=8"));
}

TEST(RepeatedRead, RefusesMissingOrUnusableCounts) {
    for (const auto& words : {std::vector<std::string>{"tf", "f:", "-RR", "100"},
                              {"tf", "f:", "-RR", "100", "0"},
                              {"tf", "f:", "-RR", "100", "81"}}) {
        Bench bench(words);
        bench.ctx.Reallocate(bench.ctx.ReadBuffer, 0x10000);  // room for 128 sectors
        tamflash::RunRepeatedRead(bench.ctx);
        EXPECT_TRUE(bench.volume.sent.empty()) << words.back();
    }
}

}  // namespace
