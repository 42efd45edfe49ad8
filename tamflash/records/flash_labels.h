#pragma once
// The labels printed for the bits of the flash parameter record and of the stored block:
// DualMode, Flash_para and the address-cycle code of Attribute. One table each, used by every
// printout.
#include <array>

#include "devcmd/output.h"

namespace tamflash::records {

struct BitLabel {
    unsigned mask;
    const char* label;
};

inline constexpr std::array<BitLabel, 4> kDualModeLabels{{
    {0x01, ",DualMode"},
    {0x02, ",bFM_X16"},
    {0x04, ",bInterleaveK8G_en"},
    {0x08, ",bInterleaveW8G_en"},
}};

inline constexpr std::array<BitLabel, 6> kFlashParaLabels{{
    {0x01, ",BigBlk_CopyBack"},
    {0x02, ",Disable_DualMode"},
    {0x04, ",DisableCacheProgram"},
    {0x10, ",MultiBank"},
    {0x20, ",M Bank_Cont_Blk"},
    {0x40, ",M_Bank_SameZone"},
}};

inline constexpr const char* kFlashParaNotes =
    "\nNote(0:BigBlk_CopyBack,1:Disable_DualMode,2:DisableCacheProgram)\n"
    "Note(4:MultiBank,5:M Bank_Cont_Blk,6:M_Bank_SameZone)\n";

// Address-cycle code (Attribute bits 0-1); code 3 prints nothing.
inline constexpr std::array<const char*, 4> kAddressCycleLabels{",AD3CYC", ",AD4CYC", ",AD5CYC", ""};

// Prints the label of every set bit, in table order.
template <std::size_t N>
void PrintBitLabels(devcmd::OutputSink& out, unsigned value, const std::array<BitLabel, N>& labels) {
    for (const BitLabel& l : labels) {
        if ((value & l.mask) != 0) {
            out.Write(l.label);
        }
    }
}

}  // namespace tamflash::records
