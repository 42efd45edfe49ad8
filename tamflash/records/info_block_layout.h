#pragma once
// The information block's layout, shared with the viewer.
#include "devcmd/device_layout.h"

namespace tamflash::records {
namespace info = devcmd::info;
}  // namespace tamflash::records
