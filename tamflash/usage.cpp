#include "tamflash/usage.h"

#include <cstdint>

namespace tamflash {

namespace {

// The example lines name the program "TF" literally; only the fill128k line shows word 0.
constexpr const char* kExamplesBeforeFill[] = {
    "\tTF f: -rinfo Phy_addr\t\t(read Info RK713)\n",
    "\tTF f: -winfo Block_CIS Block_ISP (write Info RK713)\n",
    "\tTF f: -wisp  Phy_addr \t\t(write firmware code)\n",
    "\tTF f: -checkram Phy_addr Number\t(check ram )\n",
    "\tTF f: -dumpp Phy_addr Number\t(dump phy LBA)\n",
    "\tTF f: -dumpr Phy_addr Number\t(dump Redundant)\n",
    "\tTF f: -er3 Startblock blocksNumber (Erase blocksNumber from Startblock)\n",
    "\tTF f: -er1 Startblock blocksNumber (Erase good block)\n",
    "\tTF f: -revert\n",
    "\tTF f: -chkblk\t0:normal(isp disable)\n",
    "\t\t\t1:2 plane\n",
    "\t\t\t2:bInterleaveK8G\n",
    "\t\t\t3:bInterleaveW8G\n",
    "\t\t\t4:isp enable\n",
    "\tTF f: -P3 1 arg3\t(arg3=1 bHide_AutoRun,arg3=0 AutoRun)\n",
    "\tTF f: -markbad 1.txt\n",
    "\tTF f: -WFIFO 1.txt address\n",
    "\tTF f: -rc\t\t(ReadCapacity)\n",
    "\tTF f: -login arg3 0:logout 1:login 2:EncryptFW\n",
    "\tTF f: -LTT Command number \n",
    "\tTF f: -T1\t,BackUp_ISP counter\n",
    "\tTF f: -on\t,TurnOn_ISP\n",
    "\tTF f: -5 address\t,read xdata\n",
};
constexpr const char* kExamplesAfterFill[] = {
    "\tTF f: -TSD ,Test SD R/W 0xe0 0 1 \n",
};

void PrintImageLine(devcmd::OutputSink& out, const std::optional<platform::FoundFile>& image) {
    if (!image) {
        out.Printf("No file %.*s found in the working directory\n", static_cast<int>(kUsageImageName.size()),
                   kUsageImageName.data());
        return;
    }
    out.Printf("The first file found is %s,ftLastWriteTime=%x,", image->name.c_str(),
               static_cast<unsigned>(image->lastWriteTime & 0xFFFFFFFFU));
    out.Printf("wYear=%d,wMonth=%d,wDay=%d\n", image->lastWriteDate.year, image->lastWriteDate.month,
               image->lastWriteDate.day);
}

}  // namespace

void PrintUsage(devcmd::OutputSink& out, const char* programName,
                const std::optional<platform::FoundFile>& image) {
    PrintImageLine(out, image);
    out.Printf("Usage:  %s Drive \n", programName);
    out.Write("Examples:\n");
    for (const char* line : kExamplesBeforeFill) {
        out.Write(line);
    }
    out.Printf("\t%s fill128k 1.bin\n", programName);
    for (const char* line : kExamplesAfterFill) {
        out.Write(line);
    }
}

}  // namespace tamflash
