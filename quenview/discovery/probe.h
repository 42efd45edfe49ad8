#pragma once
// One drive's probe: controller identification, the flash parameters, the information block
// search and decode, the production record, and the controller registers the probe touches.
// Every request only succeeds or fails; nothing is printed.
#include <cstdint>
#include <span>
#include <string>

#include "devcmd/device_layout.h"
#include "platform/disk_identity.h"
#include "platform/volume.h"
#include "quenview/discovery/drive_table.h"

namespace quenview {

namespace xdata = devcmd::xdata;

// Opens the slot's volume, identifies, reads and restores; `records` are the slots scanned so
// far (an R740 unit looks for its twin among the earlier ones). When the volume cannot be opened,
// `openError` (if given) gets the system's error code, `openDetail` (if given) the opener's own
// line when it has one.
bool ProbeDrive(std::span<DriveRecord> records, std::size_t slot, platform::DiskIdentity& disks,
                std::uint32_t* openError = nullptr, std::string* openDetail = nullptr);

// The two halves of a probe on an open volume, for scans that probe drives side by side: the
// identification (controller and flash parameters, a few requests), then the settings read.
bool IdentifyDrive(DriveRecord& record, platform::Volume& volume);
void ReadDriveSettings(DriveRecord& record, platform::Volume& volume);
// An R740 unit that is not its device's first shares the device of an earlier slot: that slot,
// or kNone.
std::uint8_t FindTwin(std::span<const DriveRecord> records, std::size_t slot);

bool IdentifyController(DriveRecord& record, platform::Volume& volume);
// GetPhyInquiry: the geometry fields of the record.
bool ReadFlashParams(DriveRecord& record, platform::Volume& volume);
// True when the geometry allows the sector arithmetic of the search and the code window.
bool GeometryUsable(const DriveRecord& record);

bool ReadInformation(DriveRecord& record, platform::Volume& volume);
bool FindInfoBlock(DriveRecord& record, platform::Volume& volume);
bool DecodeInfoBlock(DriveRecord& record, platform::Volume& volume, std::uint32_t address);
void DecodeProductionRecord(DriveRecord& record, platform::Volume& volume, std::uint32_t address);
void RestoreFlashTiming(DriveRecord& record, platform::Volume& volume);
bool ReloadCodeWindow(DriveRecord& record, platform::Volume& volume);
bool WaitReady(DriveRecord& record, platform::Volume& volume);

}  // namespace quenview
