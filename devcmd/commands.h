#pragma once
// One routine per controller command of the console tool. Each fills the program-wide record of
// its kind, sends it and judges the outcome as its row of the command table says. Routines
// return true when the platform call succeeded and ScsiStatus was 0 (callers may ignore it),
// except the byte rows, which return the reply byte, and TestUnitReady, which returns the
// platform's success flag. A buffer shorter than the command's data length is refused with a
// message before anything is sent (the routine then returns false, or 1 for a byte row).
#include <cstdint>
#include <span>

#include "devcmd/device.h"

namespace devcmd {

using Bytes = std::span<std::uint8_t>;
using ConstBytes = std::span<const std::uint8_t>;

// Standard commands. Reply data of Inquiry and ReadCapacity stays in d.buffered.Data.
bool Inquiry(Device& d);
bool TestUnitReady(Device& d);
bool ReadCapacity(Device& d);
bool ReadLBASectors(Device& d, std::uint32_t lba, std::uint16_t n, Bytes buf);

// Controller memory. `addr` of ReadXdata/ReadSpace2 is the 24-bit XDATA address ab:ah:al.
bool ReadXdata(Device& d, std::uint32_t addr, Bytes buf, std::uint16_t dumpLength, bool dump);
bool WriteXdata(Device& d, std::uint16_t addr, std::uint16_t count, ConstBytes buf);
bool ReadSpace2(Device& d, std::uint32_t addr, Bytes buf, bool dump);
bool ReadCodeMemory(Device& d, std::uint16_t addr, Bytes buf, bool dump);
bool WriteFIFO(Device& d, std::uint16_t addr, std::uint16_t length, ConstBytes buf);
// Reads XDATA 0x0003 into `scratch` (512 bytes), keeps its low nibble, ORs in `high` and writes
// the byte back.
bool SetXdata3HighNibble(Device& d, std::uint8_t high, Bytes scratch);

// ISP and mode control.
std::uint8_t TurnOnISP(Device& d);
std::uint8_t TurnOnISP2(Device& d);
bool ISPControl(Device& d, std::uint8_t f, std::uint8_t p);
inline bool TurnOffISP(Device& d) {
    return ISPControl(d, 0x01, 0x00);
}
bool CheckBlock(Device& d, std::uint8_t chip, std::uint8_t zone, std::uint8_t mode);
bool SetHideAutoRun(Device& d, Bytes buf);   // value from buf[0]; 2-byte reply into buf
bool SetWriteProtect(Device& d, Bytes buf);  // value from buf[0]
bool GetPortStatus(Device& d, Bytes buf);    // 34 bytes
bool ReportStatus(Device& d, Bytes buf);     // 1 byte
bool Login(Device& d, Bytes buf);            // CDB bytes 7 and 8 from buf[7], buf[8]

// Flash identification. GetChipID's reply (8 bytes) stays in d.buffered.Data.
bool GetChipID(Device& d, std::uint8_t cs, std::uint8_t p3, std::uint8_t chip);
bool DualDetect(Device& d, std::uint8_t m);
bool GetPhyInquiry(Device& d, std::uint32_t addr, Bytes buf);  // 34-byte FlashParams

// Physical sectors. n is the 16-bit count callers keep between 1 and 255; its low byte goes
// into the CDB and the data length is n * sectorSize.
bool ReadPHYSectors(Device& d, std::uint32_t addr, std::uint16_t n, Bytes buf, bool dump);
bool WritePHYSectors(Device& d, std::uint32_t addr, std::uint16_t n, ConstBytes buf);
bool ReadRedundant(Device& d, std::uint32_t addr, Bytes buf, bool dump);  // 16 bytes
bool MarkBadBlock(Device& d, std::uint32_t addr, std::uint16_t n);
std::uint8_t PHYEraseWithReturn(Device& d, std::uint32_t addr);
bool VendorWriteTest(Device& d, std::uint8_t op, std::uint32_t addr, std::uint16_t n, ConstBytes buf);

// NOR flash behind the controller.
bool NOR_RID(Device& d, Bytes buf, bool dump);  // 4 bytes
bool NOR_Erase(Device& d);
bool NOR_Write(Device& d, std::uint16_t addr, ConstBytes buf);  // one 512-byte page

// Stress tests and the card reader.
bool LTTCommand(Device& d, std::uint8_t code, std::uint16_t length, Bytes buf);  // bytes 7, 8 from buf
bool SDRead(Device& d, std::uint32_t lba, std::uint16_t n, std::uint8_t unit, Bytes buf);
bool SDWrite(Device& d, std::uint32_t lba, std::uint16_t n, std::uint8_t unit, ConstBytes buf);

}  // namespace devcmd
