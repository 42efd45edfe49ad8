#pragma once
// Start-up of a run and the two device probes inside the switch cascade: opening the drive,
// identifying the controller generation, the readiness poll and the second identification.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "platform/volume.h"
#include "tamflash/context.h"

namespace tamflash {

using VolumeOpener = std::function<platform::OpenResult(std::string_view)>;

// Sector size and transfer buffer sizes of a fresh run.
inline constexpr std::uint32_t kStartupSectorSize = 8192;
inline constexpr std::size_t kStartupTransferBufferSize = 0x20000;
inline constexpr std::size_t kIdentifiedReadBufferSize = 0x10000;

// Sets sectorSize to 8192 and allocates WriteBuffer and ReadBuffer (128 KiB) and VerifyBuffer
// (sectorSize bytes), all zero-filled.
void AllocateStartupBuffers(Context& ctx);

// Opens the drive named by word 1. On failure prints the open error with the system's text and
// returns false; nothing is sent to any drive.
bool OpenDrive(Context& ctx, const VolumeOpener& open);

// Sends Inquiry, sets bFW_Version from the reply and prints the generation line and the vendor
// identification. A failed Inquiry is not reported: the generation stays 0.
void IdentifyGeneration(Context& ctx);

// Sends TestUnitReady until the platform call succeeds, at most 10 times, and prints the number
// of failed attempts.
void PollReadiness(Context& ctx);

// Sends Inquiry again, prints the identification strings and the generation, reads the ROM mode
// from XDATA 0x1071 into a fresh 64 KiB ReadBuffer and prints it. False (after a line saying
// so) when the Inquiry got no answer: nothing may go on with a drive that was not identified.
bool IdentifyAgain(Context& ctx);

}  // namespace tamflash
