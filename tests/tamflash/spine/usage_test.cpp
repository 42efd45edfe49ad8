// The usage text, byte for byte, with and without the firmware image in the working directory.
#include <gtest/gtest.h>

#include "spine_harness.h"
#include "tamflash/usage.h"

namespace {

const std::string kExamples =
    "Examples:\n"
    "\tTF f: -rinfo Phy_addr\t\t(read Info RK713)\n"
    "\tTF f: -winfo Block_CIS Block_ISP (write Info RK713)\n"
    "\tTF f: -wisp  Phy_addr \t\t(write firmware code)\n"
    "\tTF f: -checkram Phy_addr Number\t(check ram )\n"
    "\tTF f: -dumpp Phy_addr Number\t(dump phy LBA)\n"
    "\tTF f: -dumpr Phy_addr Number\t(dump Redundant)\n"
    "\tTF f: -er3 Startblock blocksNumber (Erase blocksNumber from Startblock)\n"
    "\tTF f: -er1 Startblock blocksNumber (Erase good block)\n"
    "\tTF f: -revert\n"
    "\tTF f: -chkblk\t0:normal(isp disable)\n"
    "\t\t\t1:2 plane\n"
    "\t\t\t2:bInterleaveK8G\n"
    "\t\t\t3:bInterleaveW8G\n"
    "\t\t\t4:isp enable\n"
    "\tTF f: -P3 1 arg3\t(arg3=1 bHide_AutoRun,arg3=0 AutoRun)\n"
    "\tTF f: -markbad 1.txt\n"
    "\tTF f: -WFIFO 1.txt address\n"
    "\tTF f: -rc\t\t(ReadCapacity)\n"
    "\tTF f: -login arg3 0:logout 1:login 2:EncryptFW\n"
    "\tTF f: -LTT Command number \n"
    "\tTF f: -T1\t,BackUp_ISP counter\n"
    "\tTF f: -on\t,TurnOn_ISP\n"
    "\tTF f: -5 address\t,read xdata\n"
    "\tTFLASH.EXE fill128k 1.bin\n"
    "\tTF f: -TSD ,Test SD R/W 0xe0 0 1 \n";

TEST(Usage, WithTheImagePresentShowsItsNameTimeAndUtcDate) {
    spinetest::SpineRun run;
    std::string searched;
    run.env.findFile = [&](std::string_view name) {
        searched = name;
        return std::optional<platform::FoundFile>(
            platform::FoundFile{"ur.bin", 0x01DA6E7612345678ULL, platform::CalendarDate{2024, 3, 5}});
    };
    EXPECT_EQ(run.Run({"TFLASH.EXE", "f:"}), tamflash::kExitUsage);
    EXPECT_EQ(searched, "ur.bin");
    EXPECT_EQ(run.Output(),
              "The first file found is ur.bin,ftLastWriteTime=12345678,wYear=2024,wMonth=3,wDay=5\n"
              "Usage:  TFLASH.EXE Drive \n" +
                  kExamples);
}

TEST(Usage, WithoutTheImageSaysSoOnTheFirstLine) {
    spinetest::SpineRun run;
    EXPECT_EQ(run.Run({"TFLASH.EXE"}), tamflash::kExitUsage);
    EXPECT_EQ(run.Output(),
              "No file ur.bin found in the working directory\n"
              "Usage:  TFLASH.EXE Drive \n" +
                  kExamples);
}

}  // namespace
