#pragma once
// The printouts of the information readout: the stored information block field by field, the
// flash parameters the drive reports, the totals and the build stamp of the firmware image.
#include <cstddef>
#include <cstdint>

#include "devcmd/output.h"
#include "tamflash/records/flash_params.h"

namespace tamflash {

// The build stamp fills the last 48 bytes of the firmware image's last sector.
inline constexpr std::size_t kBuildStampSize = 48;

// The fields of a stored 512-byte information block, from "sDualMode" to "sPHY_actrl".
void PrintStoredInfoBlock(devcmd::OutputSink& out, const std::uint8_t* block);

// The geometry the drive reports, from "_4DSFactor" to "Flash_para"; with `maker07` also the
// reserved, spare and data areas and the code block address they give.
void PrintReportedFlashParams(devcmd::OutputSink& out, const records::FlashParams& params, bool maker07);

// "Total Physical sectors = ..." and ",Total Block Count = ..." of a flash parameter record.
void PrintFlashTotals(devcmd::OutputSink& out, const records::FlashParams& params);

// The date and file name of a build stamp (`stamp` points at its 48 bytes).
void PrintBuildStamp(devcmd::OutputSink& out, const std::uint8_t* stamp);

}  // namespace tamflash
