#pragma once
// One routine per controller command of the console tool. Each fills the program-wide record of
// its kind, sends it, prints what its row of the command table says and returns the request's
// outcome (devcmd/request_outcome.h); its reply data is reached through that outcome. The byte
// rows (TurnOnISP, TurnOnISP2, PHYEraseWithReturn) give their status byte as the reply byte.
// A buffer shorter than the command's data length is refused with a message before anything is
// sent (the outcome is then "not sent").
#include <cstdint>
#include <span>

#include "devcmd/device.h"
#include "devcmd/request_outcome.h"

namespace devcmd {

using Bytes = std::span<std::uint8_t>;
using ConstBytes = std::span<const std::uint8_t>;

// Standard commands. Reply data of Inquiry and ReadCapacity stays in d.buffered.Data.
RequestOutcome Inquiry(Device& d);
RequestOutcome TestUnitReady(Device& d);
RequestOutcome ReadCapacity(Device& d);
RequestOutcome ReadLBASectors(Device& d, std::uint32_t lba, std::uint16_t n, Bytes buf);

// Controller memory. `addr` of ReadXdata/ReadSpace2 is the 24-bit XDATA address ab:ah:al.
RequestOutcome ReadXdata(Device& d, std::uint32_t addr, Bytes buf, std::uint16_t dumpLength, bool dump);
RequestOutcome WriteXdata(Device& d, std::uint16_t addr, std::uint16_t count, ConstBytes buf);
RequestOutcome ReadSpace2(Device& d, std::uint32_t addr, Bytes buf, bool dump);
RequestOutcome ReadCodeMemory(Device& d, std::uint16_t addr, Bytes buf, bool dump);
RequestOutcome WriteFIFO(Device& d, std::uint16_t addr, std::uint16_t length, ConstBytes buf);
// Reads XDATA 0x0003 into `scratch` (512 bytes), keeps its low nibble, ORs in `high` and writes
// the byte back.
RequestOutcome SetXdata3HighNibble(Device& d, std::uint8_t high, Bytes scratch);

// ISP and mode control.
RequestOutcome TurnOnISP(Device& d);
RequestOutcome TurnOnISP2(Device& d);
RequestOutcome ISPControl(Device& d, std::uint8_t f, std::uint8_t p);
inline RequestOutcome TurnOffISP(Device& d) {
    return ISPControl(d, 0x01, 0x00);
}
RequestOutcome CheckBlock(Device& d, std::uint8_t chip, std::uint8_t zone, std::uint8_t mode);
RequestOutcome SetHideAutoRun(Device& d, Bytes buf);   // value from buf[0]; 2-byte reply into buf
RequestOutcome SetWriteProtect(Device& d, Bytes buf);  // value from buf[0]
RequestOutcome GetPortStatus(Device& d, Bytes buf);    // 34 bytes
RequestOutcome ReportStatus(Device& d, Bytes buf);     // 1 byte
RequestOutcome Login(Device& d, Bytes buf);            // CDB bytes 7 and 8 from buf[7], buf[8]

// Flash identification. GetChipID's reply (8 bytes) stays in d.buffered.Data.
RequestOutcome GetChipID(Device& d, std::uint8_t cs, std::uint8_t p3, std::uint8_t chip);
RequestOutcome DualDetect(Device& d, std::uint8_t m);
RequestOutcome GetPhyInquiry(Device& d, std::uint32_t addr, Bytes buf);  // 34-byte FlashParams

// Physical sectors. n is the 16-bit count callers keep between 1 and 255; its low byte goes
// into the CDB and the data length is n * sectorSize.
RequestOutcome ReadPHYSectors(Device& d, std::uint32_t addr, std::uint16_t n, Bytes buf, bool dump);
RequestOutcome WritePHYSectors(Device& d, std::uint32_t addr, std::uint16_t n, ConstBytes buf);
RequestOutcome ReadRedundant(Device& d, std::uint32_t addr, Bytes buf, bool dump);  // 16 bytes
RequestOutcome MarkBadBlock(Device& d, std::uint32_t addr, std::uint16_t n);
RequestOutcome PHYEraseWithReturn(Device& d, std::uint32_t addr);
RequestOutcome VendorWriteTest(Device& d, std::uint8_t op, std::uint32_t addr, std::uint16_t n,
                               ConstBytes buf);

// NOR flash behind the controller.
RequestOutcome NOR_RID(Device& d, Bytes buf, bool dump);  // 4 bytes
RequestOutcome NOR_Erase(Device& d);
RequestOutcome NOR_Write(Device& d, std::uint16_t addr, ConstBytes buf);  // one 512-byte page

// Stress tests and the card reader.
RequestOutcome LTTCommand(Device& d, std::uint8_t code, std::uint16_t length,
                          Bytes buf);  // bytes 7, 8 from buf
RequestOutcome SDRead(Device& d, std::uint32_t lba, std::uint16_t n, std::uint8_t unit, Bytes buf);
RequestOutcome SDWrite(Device& d, std::uint32_t lba, std::uint16_t n, std::uint8_t unit, ConstBytes buf);

}  // namespace devcmd
