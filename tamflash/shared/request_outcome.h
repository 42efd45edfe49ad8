#pragma once
// Whether the drive really answered the last request: the platform call went through and the
// SCSI status was good. Rows that give only a reply byte or nothing leave this to the caller.
#include "devcmd/device.h"

namespace tamflash {

// For the buffered rows (PHYEraseWithReturn, GetChipID, Inquiry, ReadCapacity, ...).
inline bool BufferedAnswered(const devcmd::Device& d) {
    return d.lastIo.ok && d.buffered.header.ScsiStatus == 0;
}

}  // namespace tamflash
