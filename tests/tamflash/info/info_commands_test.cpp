// "-markbad", "-dumpp" and the "-rinfo" readout against the bench's drive.
#include <gtest/gtest.h>

#include "devcmd/byte_order.h"
#include "tamflash/info/info_dumps.h"
#include "tamflash/info/info_markbad.h"
#include "tamflash/info/info_readout.h"
#include "tamflash/records/info_block.h"
#include "tamflash/records/info_block_layout.h"
#include "tests/tamflash/firmware/firmware_harness.h"

namespace firmwaretest {
namespace {

namespace info = tamflash::records::info;

class InfoCommandTest : public DriveFixture {};

TEST_F(InfoCommandTest, MarkbadMarksFirstAndLastSectorOfEachListedBlock) {
    std::ofstream("bad.txt") << "No. 1 : 3A5\nNo. 2 : 7\n";
    testsupport::BenchDrive drive;
    Prepare(drive, {"-markbad", "bad.txt"});
    tamflash::RunMarkBad(ctx);
    EXPECT_EQ(drive.Addresses("MarkBadBlock"),
              (std::vector<std::uint32_t>{0x3A5 * 64, 0x3A5 * 64 + 63, 7 * 64, 7 * 64 + 63}));
    EXPECT_NE(Text().find("The file bad.txt was opened\n,Max_SB=      3f\nMarkbad Block      3A5"),
              std::string::npos)
        << Text();
}

TEST_F(InfoCommandTest, MarkbadRefusesAListWithAnOverlongTokenWithoutSendingAnything) {
    std::ofstream("bad.txt") << "No. 1 : 3A5\nNo. 2 : " << std::string(40, '1') << "\n";
    testsupport::BenchDrive drive;
    Prepare(drive, {"-markbad", "bad.txt"});
    tamflash::RunMarkBad(ctx);
    EXPECT_TRUE(drive.volume.sent.empty());
    EXPECT_NE(Text().find("refused"), std::string::npos);
}

TEST_F(InfoCommandTest, MarkbadWithoutItsFile) {
    testsupport::BenchDrive drive;
    Prepare(drive, {"-markbad", "missing.txt"});
    tamflash::RunMarkBad(ctx);
    EXPECT_EQ(Text(), "The file missing.txt was not opened\n");
    EXPECT_TRUE(drive.volume.sent.empty());
}

TEST_F(InfoCommandTest, DumppRewritesOnlyOnAnUpperCaseY) {
    for (const char* answer : {"y", "N", ""}) {
        SCOPED_TRACE(answer);
        testsupport::BenchDrive drive;
        drive.PutSector(0x80, {1, 2, 3});
        Prepare(drive, {"-dumpp", "80"});
        in.text = answer;
        in.next = 0;
        tamflash::RunPhysicalDump(ctx);
        EXPECT_TRUE(drive.ErasedBlocks().empty());
        EXPECT_TRUE(drive.Sent("WritePHYSectors").empty());
    }
    testsupport::BenchDrive drive;
    drive.PutSector(0x80, {1, 2, 3});
    Prepare(drive, {"-dumpp", "80"});
    in.text = "Y";
    in.next = 0;
    out.Clear();
    tamflash::RunPhysicalDump(ctx);
    EXPECT_EQ(drive.ErasedBlocks(), (std::vector<std::uint32_t>{2}));
    EXPECT_EQ(drive.Sector(0x80)[0], 0x44);
    EXPECT_EQ(drive.Sector(0x80)[1], 2);
    EXPECT_NE(Text().find("WritePHYSectors ,StartAddr=80 ,SectorNumber=1(Y/N)?maxPhySectors = 40\n"),
              std::string::npos);
}

TEST_F(InfoCommandTest, DumppRefusesCountsThatDoNotFit) {
    for (const char* count : {"0", "21", "100"}) {  // 0x21 sectors of 2048 bytes exceed 64 KiB
        SCOPED_TRACE(count);
        testsupport::BenchDrive drive;
        Prepare(drive, {"-dumpp", "80", count});
        drive.volume.sent.clear();
        tamflash::RunPhysicalDump(ctx);
        EXPECT_TRUE(drive.volume.sent.empty());
        EXPECT_NE(Text().find("refused"), std::string::npos);
    }
}

TEST_F(InfoCommandTest, RinfoReadsOutTheStoredBlockAndErasesNothingWhenRefused) {
    testsupport::BenchDrive drive;
    Prepare(drive, {"-rinfo"});
    std::uint8_t* b = ctx.ReadBuffer.data;
    std::fill_n(b, 1536, 0);
    std::copy_n("CodeMark", 8, b);
    b[info::DualMode] = 0x05;
    b[info::Model] = 0x75;
    b[info::Flash_para] = 0x12;
    devcmd::PutBe16(b + info::MAXBlock, 0x800);
    devcmd::PutBe16(b + info::CodeBank, 0x85);
    const std::uint8_t ep0[] = {0x40, 0x1, 0x2, 0x3, 0x4, 0x5, 0x6};
    std::copy_n(ep0, 7, b + info::USBEP0Ctrl0);
    tamflash::records::StoreInfoBlockChecksums(b);
    ctx.Code_Addr = 0x41;
    in.text = "N";
    tamflash::RunInformationReadout(ctx);

    const std::string& t = Text();
    EXPECT_NE(t.find("sDualMode = 5,,DualMode,bInterleaveK8G_en\n_4DSFactor = 0\nModel = 75\n"),
              std::string::npos)
        << t;
    EXPECT_NE(t.find("MAXBlock = 800\n"), std::string::npos);
    EXPECT_NE(t.find("Flash_para = 12,Disable_DualMode,MultiBank\nNote(0:"), std::string::npos);
    EXPECT_NE(t.find("USBEP0Ctrl[0..6] = 40, 1, 2, 3, 4, 5, 6\n"), std::string::npos);
    // Model 0x7x: maker 0x07, so the reserved and data area lines follow the parameters.
    EXPECT_TRUE(ctx.dev.bMaker07);
    EXPECT_NE(t.find("RsvBlks = 0\n"), std::string::npos);
    EXPECT_NE(t.find("Are you sure to PHYEraseWithReturn the CIS_PB=40 ,ISP_PB=85(Y/N)?"), std::string::npos);
    EXPECT_TRUE(drive.ErasedBlocks().empty());
}

}  // namespace
}  // namespace firmwaretest
