#include "devcmd/command_table.h"

namespace devcmd {

namespace {

using R = RecordChoice;
using O = Outcome;
constexpr std::uint32_t kSec = kLengthBySectors;
constexpr std::uint32_t kCard = kLengthByCardSectors;
constexpr std::uint32_t kCaller = kLengthByCaller;

// clang-format off
constexpr CommandRow kTable[] = {
    // cmd                      name                  fixed CDB bytes                         len rec          in     data   time-out sense outcome
    {Cmd::Inquiry,            "Inquiry",            {0x12, 0, 0, 0, 0x50, 0},                 6, R::Buffered, true,  80,     200,   24, O::Silent},
    {Cmd::TestUnitReady,      "TestUnitReady",      {0x00},                                   10, R::Buffered, true,  0,      200,   24, O::Flag  },
    {Cmd::ReadCapacity,       "ReadCapacity",       {0x25},                                   10, R::Buffered, true,  80,     200,   24, O::Silent},
    {Cmd::ReadLBASectors,     "ReadLBASectors",     {0x28},                                   10, R::Direct,   true,  kSec,   2,     0, O::Report},
    {Cmd::ReadXdata,          "ReadXdata",          {0xFD, 0x00, 0x00, 0, 0, 0, 0, 0, 0x01},  10, R::Direct,   true,  512,    65535, 24, O::ReportAndDump},
    {Cmd::WriteXdata,         "WriteXdata",         {0xFD, 0x00, 0x01, 0, 0, 0, 0x03},        12, R::Direct,   false, 512,    200,   24, O::Report},
    {Cmd::ReadSpace2,         "ReadSpace2",         {0xFD, 0x00, 0x02, 0, 0, 0, 0, 0, 0x01},  10, R::Direct,   true,  512,    65535, 24, O::ReportAndDump},
    {Cmd::ReadCodeMemory,     "ReadCodeMemory",     {0xFD, 0x00, 0x04, 0, 0, 0, 0, 0, 0x01},  10, R::Direct,   true,  512,    16,    24, O::ReportAndDump},
    {Cmd::TurnOnISP2,         "TurnOnISP2",         {0xFD, 0x06, 0x07},                       10, R::Buffered, true,  1,      200,   24, O::Byte  },
    {Cmd::CheckBlock,         "CheckBlock",         {0xFD, 0x06, 0x06},                       10, R::Buffered, true,  0,      400,   24, O::Silent},
    {Cmd::SetHideAutoRun,     "SetHideAutoRun",     {0xFD, 0x0B},                             10, R::Direct,   true,  2,      2,     0, O::Silent},
    {Cmd::GetChipID,          "GetChipID",          {0xFD},                                   10, R::Buffered, true,  8,      200,   24, O::Silent},
    {Cmd::DualDetect,         "DualDetect",         {0xFD, 0x11},                             10, R::Buffered, true,  0,      200,   24, O::Silent},
    {Cmd::ISPControl,         "ISPControl",         {0xFD, 0x13},                             10, R::Buffered, false, 0,      200,   24, O::Silent},
    {Cmd::NOR_RID,            "NOR_RID",            {0xFD, 0x15, 0x00},                       10, R::Direct,   true,  4,      8,     24, O::ReportAndDump},
    {Cmd::NOR_Erase,          "NOR_Erase",          {0xFD, 0x15, 0x01},                       10, R::Direct,   true,  0,      8,     24, O::Report},
    {Cmd::NOR_Write,          "NOR_Write",          {0xFD, 0x15, 0x02},                       12, R::Direct,   false, 512,    200,   24, O::Report},
    {Cmd::TurnOnISP,          "TurnOnISP",          {0xFD, 0x16},                             10, R::Buffered, true,  1,      200,   24, O::Byte  },
    {Cmd::GetPortStatus,      "GetPortStatus",      {0xFD, 0x17},                             10, R::Direct,   true,  34,     2,     0, O::Silent},
    {Cmd::WriteFIFO,          "WriteFIFO",          {0xFD, 0x19, 0x01, 0, 0, 0, 0x03},        12, R::Direct,   false, 512,    200,   24, O::Report},
    {Cmd::SetWriteProtect,    "SetWriteProtect",    {0xF1},                                   10, R::Direct,   true,  0,      2,     0, O::Silent},
    {Cmd::GetPhyInquiry,      "GetPhyInquiry",      {0xF2},                                   10, R::Direct,   true,  34,     2,     0, O::Silent},
    {Cmd::ReportStatus,       "ReportStatus",       {0xF6},                                   10, R::Direct,   true,  1,      200,   0, O::Silent},
    {Cmd::ReadPHYSectors,     "ReadPHYSectors",     {0xF8},                                   10, R::Direct,   true,  kSec,   20,    0, O::ReportAndDump},
    {Cmd::ReadRedundant,      "ReadRedundant",      {0xF9},                                   10, R::Direct,   true,  16,     2,     0, O::ReportAndDump},
    {Cmd::WritePHYSectors,    "WritePHYSectors",    {0xFA},                                   13, R::Direct,   false, kSec,   200,   24, O::Report},
    {Cmd::MarkBadBlock,       "MarkBadBlock",       {0xFB},                                   10, R::Direct,   false, 0,      2,     24, O::Report},
    {Cmd::Login,              "Login",              {0xFC},                                   10, R::Direct,   true,  0,      200,   0, O::Silent},
    {Cmd::PHYEraseWithReturn, "PHYEraseWithReturn", {0xFE},                                   10, R::Buffered, true,  1,      200,   24, O::Byte  },
    {Cmd::LTTCommand,         "LTTCommand",         {0xCF},                                   10, R::Direct,   true,  kCaller, 2,    0, O::Silent},
    {Cmd::SDRead,             "SDRead",             {0xE0, 0x01},                             10, R::Direct,   true,  kCard,  2,     0, O::Report},
    {Cmd::SDWrite,            "SDWrite",            {0xE0, 0x02},                             10, R::Direct,   false, kCard,  2,     24, O::Report},
    {Cmd::VendorWriteTest,    "VendorWriteTest",    {0x00},                                   12, R::Direct,   false, kSec,   2,     24, O::Report},
    {Cmd::InquiryViewer,      "Inquiry (viewer)",   {0x12, 0, 0, 0, 0xB4, 0},                 6, R::Buffered, true,  180,    20,    24, O::Boolean},
    {Cmd::ReadCapacityViewer, "ReadCapacity (viewer)", {0x25},                                10, R::Buffered, true,  8,      2,     24, O::Boolean},
    {Cmd::ReadXdataViewer,    "ReadXdata (viewer)", {0xFD, 0x00, 0x00, 0, 0, 0xFF},           10, R::ByLength, true,  kCaller, 2000, 24, O::Boolean},
    {Cmd::WriteXdataViewer,   "WriteXdata (viewer)", {0xFD, 0x00, 0x01, 0, 0, 0, 0x03},       10, R::Direct,   false, 512,    2000,  24, O::Boolean},
    {Cmd::ViewerStatusFD02,   "ViewerStatusFD02",   {0xFD, 0x02, 0, 0, 0, 0},                 6, R::Buffered, true,  1,      2,     24, O::Boolean},
    {Cmd::TurnOnISP2Viewer,   "TurnOnISP2 (viewer)", {0xFD, 0x06, 0x07, 0x01},                10, R::Buffered, true,  0,      20000, 24, O::Boolean},
    {Cmd::GetChipIDViewer,    "GetChipID (viewer)", {0xFD, 0x10},                             10, R::Buffered, true,  5,      2,     24, O::Boolean},
    {Cmd::PrepareCodeLoad,    "PrepareCodeLoad",    {0xFD, 0x14},                             10, R::Buffered, true,  0,      20000, 24, O::Boolean},
    {Cmd::GetPhyInquiryViewer, "GetPhyInquiry (viewer)", {0xF2},                              12, R::Buffered, true,  34,     2,     24, O::Boolean},
    {Cmd::ViewerStatusF3,     "ViewerStatusF3",     {0xF3, 0, 0, 0, 0, 0},                    6, R::Buffered, true,  1,      2,     24, O::Boolean},
    {Cmd::ReadPHYSectorsViewer, "ReadPHYSectors (viewer)", {0xF8},                            10, R::ByLength, true,  kCaller, 200,  24, O::Boolean},
};
// clang-format on

}  // namespace

const CommandRow& Row(Cmd cmd) {
    return kTable[static_cast<int>(cmd)];
}

std::span<const CommandRow> CommandTable() {
    return kTable;
}

std::uint32_t SectorRunLength(const CommandRow& row, std::uint16_t n, std::uint32_t sectorSize) {
    const std::uint32_t unit = row.length == kLengthByCardSectors ? kCardSectorSize : sectorSize;
    return static_cast<std::uint32_t>(n) * unit;
}

static_assert(sizeof(kTable) / sizeof(kTable[0]) == static_cast<int>(Cmd::ReadPHYSectorsViewer) + 1,
              "one row per command, in the order of Cmd");

}  // namespace devcmd
