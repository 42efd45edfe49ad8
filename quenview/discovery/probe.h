#pragma once
// One drive's probe: controller identification, the flash parameters, the information block
// search and decode, the production record, and the controller registers the probe touches.
// Every request only succeeds or fails; nothing is printed.
#include <cstdint>
#include <span>

#include "platform/disk_identity.h"
#include "platform/volume.h"
#include "quenview/discovery/drive_table.h"

namespace quenview {

// XDATA addresses the probe reads and writes.
namespace xdata {
inline constexpr std::uint16_t kFlashTiming = 0x004C;
inline constexpr std::uint16_t kR712Marker = 0x1064;
inline constexpr std::uint16_t kDiskUnits = 0x47F3;
inline constexpr std::uint16_t kExtraUnitN = 0x47F5;
inline constexpr std::uint16_t kExtraUnitN1 = 0x47F6;
inline constexpr std::uint16_t kCodeWindow = 0xF000;
inline constexpr std::uint8_t kSlowTiming = 0x88;
inline constexpr std::uint8_t kDefaultTiming = 0x44;
}  // namespace xdata

// Opens the slot's volume, identifies, reads and restores; `records` are the slots scanned so
// far (an R740 unit looks for its twin among the earlier ones).
bool ProbeDrive(std::span<DriveRecord> records, std::size_t slot, platform::DiskIdentity& disks);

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
