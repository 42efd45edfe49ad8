#pragma once
// The viewer's table of found drives: up to 16 records in scan order, each with the USB
// identity (instance ID and driver key) that ties it to a hub port.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/usb_machine.h"

namespace quenview {

inline constexpr std::size_t kMaxDrives = 16;
inline constexpr std::uint8_t kNone = 0xFF;  // no port, no twin, no logical-unit value

class DriveScan;

struct DriveRecord {
    std::string letter;      // the drive letter ("E"), or the device name ("sdb") where disks have no letters
    bool infoFound = false;  // the information block was found and verified
    // The block was found but could not be read again: listed as "(No CIS)", while its
    // FlashTiming (from the search) is still what the controller gets back.
    bool infoUnreadable = false;
    std::uint8_t portIndex = kNone;    // 0..15 of the mapped port that carries the drive
    bool extraLun = false;             // R740: an additional logical unit of its device
    std::uint8_t twinIndex = kNone;    // R740: slot whose settings this unit inherited
    std::uint8_t lunIndex = kNone;     // R740: logical-unit index reported by the controller
    std::uint8_t deviceTag = kNone;    // R740: shared by all logical units of one device
    std::uint16_t controllerCode = 0;  // 0x713, 0x715, 0x712 or 0x740
    bool supported = false;
    std::array<std::uint8_t, 5> flashId{};

    // From the flash parameter record.
    std::uint16_t MAXBlock = 0;
    std::uint16_t maxPhySectors = 0;
    std::uint16_t maxLogSectors = 0;
    std::uint32_t sectorSize = 0;

    // From the information block.
    std::uint32_t infoAddress = 0;
    std::uint16_t codeBank0 = 0;
    std::uint8_t FlashTiming = 0;
    bool CopyBack = false;
    bool CacheProgram = false;
    bool TwoPlane = false;
    std::array<char, 8> VendorName{};     // as stored: blank padded, no terminator
    std::array<char, 16> ProductName{};   // as stored
    std::array<char, 31> serialNumber{};  // 30 characters and a terminator

    // From the production record.
    std::array<std::uint8_t, 4> mpVersion{};
    std::uint8_t year = 0;  // year - 2000
    std::uint8_t month = 0;
    std::uint8_t day = 0;
    std::uint8_t prescanOption = 0;
    std::uint8_t eccBits = 0;
    std::uint8_t voltageLevel = 0;
    std::uint8_t rwCycleCode = 0;
    std::uint8_t stressPercent = 0;
    std::uint8_t revertLevel = 0;

    bool operator==(const DriveRecord&) const = default;
};

class DriveTable {
  public:
    // The machine provides volumes, disks and the device tree; it must outlive the table.
    explicit DriveTable(platform::UsbMachine& machine) : machine_(machine) {}

    // Clears all slots and scans again; returns the number of drives found.
    std::uint8_t RescanDrives(std::size_t workers = kMaxDrives);
    // Probes the candidate volumes side by side and fills the slots in scan order; returns the
    // number of drives found.
    std::uint8_t ScanDrives(std::size_t workers = kMaxDrives);
    // A scan of the candidate volumes, running; the table is left as it is.
    std::unique_ptr<DriveScan> StartScan(std::size_t workers = kMaxDrives);
    // Fills the slots from what `scan` has found so far, in scan order, as a scan one drive
    // after another would (candidates still being probed are left out for now); returns the
    // number of drives. Runs on the thread that owns the table.
    std::uint8_t ApplyScan(const DriveScan& scan);
    // Opens the slot's volume, identifies the controller and reads its settings.
    bool ProbeDrive(std::uint8_t slot);
    // Matches the slot's volume to a disk interface and fills usbInstanceId and driverKey.
    bool FindUsbIdentity(std::uint8_t slot);
    // Reads the "Driver" value of the slot's usbInstanceId into its driverKey.
    bool ReadDriverKey(std::uint8_t slot);

    std::array<DriveRecord, kMaxDrives> records{};
    std::array<std::string, kMaxDrives> usbInstanceId{};  // UTF-8
    std::array<std::string, kMaxDrives> driverKey{};      // UTF-8
    std::uint8_t driveCount = 0;
    // Candidates named by device (Linux) whose node the last scan could not open, each as
    // "node (name): reason". A drive on such a node is not listed, and the user should know why.
    std::vector<std::string> unopened;

  private:
    platform::UsbMachine& machine_;
};

// The scan's fixed letter order: C to Z, then B. A is never examined.
inline constexpr std::array<const char*, 25> kScanLetters = {"C", "D", "E", "F", "G", "H", "I", "J", "K",
                                                             "L", "M", "N", "O", "P", "Q", "R", "S", "T",
                                                             "U", "V", "W", "X", "Y", "Z", "B"};

}  // namespace quenview
