#pragma once
// The command table: for every request of both programs its record kind, CDB length,
// direction, data length, time-out, sense length and what it does with a failure. The routines
// take all of these from their row and fill only the variable CDB bytes.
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

// Rows whose data length is not a fixed number of bytes.
inline constexpr std::uint32_t kLengthBySectors = 0xFFFFFFFF;      // n x sectorSize
inline constexpr std::uint32_t kLengthByCardSectors = 0xFFFFFFFD;  // n x kCardSectorSize
inline constexpr std::uint32_t kLengthByCaller = 0xFFFFFFFE;       // the caller's length

// The card reader's units move sectors of this size, whatever the flash uses.
inline constexpr std::uint32_t kCardSectorSize = 512;

enum class RecordChoice { Buffered, Direct, ByLength };

// What a request does with its outcome.
enum class Outcome {
    Silent,         // prints nothing; true when it succeeded
    Report,         // prints a platform error or a non-zero SCSI status
    ReportAndDump,  // as Report; on success dumps the reply when the caller asks
    Flag,           // the platform call's success flag; the SCSI status is not examined
    Byte,           // the first reply byte
    Boolean,        // the viewer's rows: success or failure, nothing printed
};

struct CommandRow {
    Cmd cmd;
    const char* name;
    std::uint8_t cdb[16];  // fixed bytes; the routine fills the variable ones
    std::uint8_t cdbLength;
    RecordChoice record;
    bool dataIn;
    std::uint32_t length;  // bytes, or one of the kLengthBy... rules
    std::uint32_t timeout;
    std::uint8_t sense;
    Outcome outcome;
};

const CommandRow& Row(Cmd cmd);

constexpr bool HasFixedLength(const CommandRow& row) {
    return row.length < kLengthByCardSectors;
}

// The data length of a run of n sectors for a kLengthBySectors or kLengthByCardSectors row.
std::uint32_t SectorRunLength(const CommandRow& row, std::uint16_t n, std::uint32_t sectorSize);

std::span<const CommandRow> CommandTable();

}  // namespace devcmd
