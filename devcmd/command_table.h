#pragma once
// The command table: for every request of both programs its record kind, CDB length,
// direction, data length, time-out and sense length. The routines fill the variable CDB bytes.
#include <cstdint>
#include <span>

#include "platform/volume.h"

namespace devcmd {

enum class Cmd {
    Inquiry,
    TestUnitReady,
    ReadCapacity,
    ReadLBASectors,
    ReadXdata,
    WriteXdata,
    ReadSpace2,
    ReadCodeMemory,
    TurnOnISP2,
    CheckBlock,
    SetHideAutoRun,
    GetChipID,
    DualDetect,
    ISPControl,
    NOR_RID,
    NOR_Erase,
    NOR_Write,
    TurnOnISP,
    GetPortStatus,
    WriteFIFO,
    SetWriteProtect,
    GetPhyInquiry,
    ReportStatus,
    ReadPHYSectors,
    ReadRedundant,
    WritePHYSectors,
    MarkBadBlock,
    Login,
    PHYEraseWithReturn,
    LTTCommand,
    SDRead,
    SDWrite,
    VendorWriteTest,
    // The viewer's rows.
    InquiryViewer,
    ReadCapacityViewer,
    ReadXdataViewer,
    WriteXdataViewer,
    ViewerStatusFD02,
    TurnOnISP2Viewer,
    GetChipIDViewer,
    PrepareCodeLoad,
    GetPhyInquiryViewer,
    ViewerStatusF3,
    ReadPHYSectorsViewer,
};

inline constexpr std::uint32_t kLengthBySectors = 0xFFFFFFFF;  // n x sectorSize (or n x 512)
inline constexpr std::uint32_t kLengthByCaller = 0xFFFFFFFE;   // the caller's length

enum class RecordChoice { Buffered, Direct, ByLength };

struct CommandRow {
    Cmd cmd;
    const char* name;
    std::uint8_t cdb[16];  // fixed bytes; the routine fills the variable ones
    std::uint8_t cdbLength;
    RecordChoice record;
    bool dataIn;
    std::uint32_t length;  // bytes, or kLengthBySectors / kLengthByCaller
    std::uint32_t timeout;
    std::uint8_t sense;
};

const CommandRow& Row(Cmd cmd);
std::span<const CommandRow> CommandTable();

}  // namespace devcmd
