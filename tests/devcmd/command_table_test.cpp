// Every console command routine sends exactly its row of the command table.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "devcmd/command_table.h"
#include "devcmd/commands.h"
#include "tests/support/fake_volume.h"

namespace {

using platform::RecordKind;
using Bytes = std::vector<std::uint8_t>;

struct CommandRowCase {
    const char* name;
    devcmd::Cmd cmd;
    std::function<void(devcmd::Device&, std::uint8_t* buf)> send;
    Bytes cdb;
    RecordKind kind;
    bool dataIn;
    std::uint32_t length;
    std::uint32_t timeout;
    std::uint8_t sense;
};

class CommandRows : public ::testing::TestWithParam<CommandRowCase> {};

std::span<std::uint8_t> Big(std::uint8_t* b) {
    return {b, 0x20000};
}

const CommandRowCase kCases[] = {
    {"Inquiry", devcmd::Cmd::Inquiry, [](auto& d, auto*) { devcmd::ContinueRegardless(devcmd::Inquiry(d), "the test checks what was sent"); }, {0x12, 0, 0, 0, 0x50, 0}, RecordKind::Buffered, true, 80, 200, 24},
    {"TestUnitReady", devcmd::Cmd::TestUnitReady, [](auto& d, auto*) { devcmd::ContinueRegardless(devcmd::TestUnitReady(d), "the test checks what was sent"); }, Bytes(10, 0), RecordKind::Buffered, true, 0, 200, 24},
    {"ReadCapacity", devcmd::Cmd::ReadCapacity, [](auto& d, auto*) { devcmd::ContinueRegardless(devcmd::ReadCapacity(d), "the test checks what was sent"); }, {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, RecordKind::Buffered, true, 80, 200, 24},
    {"ReadLBASectors", devcmd::Cmd::ReadLBASectors, [](auto& d, auto* b) { devcmd::ContinueRegardless(devcmd::ReadLBASectors(d, 0x01020304, 3, Big(b)), "the test checks what was sent"); },
     {0x28, 0, 1, 2, 3, 4, 0, 0, 3, 0}, RecordKind::Direct, true, 3 * 2048, 2, 0},
    {"ReadXdata", devcmd::Cmd::ReadXdata, [](auto& d, auto* b) { devcmd::ContinueRegardless(devcmd::ReadXdata(d, 0x02412F, Big(b), 16, false), "the test checks what was sent"); },
     {0xFD, 0, 0, 0x41, 0x2F, 0, 0x02, 0, 1, 0}, RecordKind::Direct, true, 512, 65535, 24},
    {"WriteXdata one byte", devcmd::Cmd::WriteXdata, [](auto& d, auto* b) { b[0] = 0x5A; devcmd::ContinueRegardless(devcmd::WriteXdata(d, 0x4161, 1, Big(b)), "the test checks what was sent"); },
     {0xFD, 0, 1, 0x41, 0x61, 0x5A, 3, 0, 1, 0, 0, 0}, RecordKind::Direct, false, 512, 200, 24},
    {"ReadSpace2", devcmd::Cmd::ReadSpace2, [](auto& d, auto* b) { devcmd::ContinueRegardless(devcmd::ReadSpace2(d, 0x8E00, Big(b), false), "the test checks what was sent"); },
     {0xFD, 0, 2, 0x8E, 0, 0, 0, 0, 1, 0}, RecordKind::Direct, true, 512, 65535, 24},
    {"ReadCodeMemory", devcmd::Cmd::ReadCodeMemory, [](auto& d, auto* b) { devcmd::ContinueRegardless(devcmd::ReadCodeMemory(d, 0x1200, Big(b), false), "the test checks what was sent"); },
     {0xFD, 0, 4, 0x12, 0, 0, 0, 0, 1, 0}, RecordKind::Direct, true, 512, 16, 24},
    {"TurnOnISP2", devcmd::Cmd::TurnOnISP2, [](auto& d, auto*) { devcmd::ContinueRegardless(devcmd::TurnOnISP2(d), "the test checks what was sent"); }, {0xFD, 6, 7, 0, 0, 0, 0, 0, 0, 0}, RecordKind::Buffered, true, 1, 200, 24},
    {"CheckBlock", devcmd::Cmd::CheckBlock, [](auto& d, auto*) { devcmd::ContinueRegardless(devcmd::CheckBlock(d, 1, 2, 4), "the test checks what was sent"); }, {0xFD, 6, 6, 1, 2, 4, 0, 0, 0, 0}, RecordKind::Buffered, true, 0, 400, 24},
    {"SetHideAutoRun", devcmd::Cmd::SetHideAutoRun, [](auto& d, auto* b) { b[0] = 1; devcmd::ContinueRegardless(devcmd::SetHideAutoRun(d, Big(b)), "the test checks what was sent"); }, {0xFD, 0x0B, 1, 0, 0, 0, 0, 0, 0, 0}, RecordKind::Direct, true, 2, 2, 0},
    {"GetChipID gen 0", devcmd::Cmd::GetChipID, [](auto& d, auto*) { devcmd::ContinueRegardless(devcmd::GetChipID(d, 0x0E, 0xFB, 1), "the test checks what was sent"); }, {0xFD, 0x10, 0x0E, 0xFB, 1, 0, 0, 0, 0, 0}, RecordKind::Buffered, true, 8, 200, 24},
    {"GetChipID gen 1", devcmd::Cmd::GetChipID, [](auto& d, auto*) { d.bFW_Version = 1; devcmd::ContinueRegardless(devcmd::GetChipID(d, 0, 0, 0), "the test checks what was sent"); }, {0xFD, 0x18, 0, 0, 0, 0, 0, 0, 0, 0}, RecordKind::Buffered, true, 8, 200, 24},
    {"GetChipID gen 4", devcmd::Cmd::GetChipID, [](auto& d, auto*) { d.bFW_Version = 4; devcmd::ContinueRegardless(devcmd::GetChipID(d, 0, 0, 0), "the test checks what was sent"); }, {0xFD, 0x10, 0, 0, 0, 0, 0, 0, 0, 0}, RecordKind::Buffered, true, 8, 200, 24},
    {"DualDetect", devcmd::Cmd::DualDetect, [](auto& d, auto*) { devcmd::ContinueRegardless(devcmd::DualDetect(d, 1), "the test checks what was sent"); }, {0xFD, 0x11, 1, 0, 0, 0, 0, 0, 0, 0}, RecordKind::Buffered, true, 0, 200, 24},
    {"TurnOffISP", devcmd::Cmd::ISPControl, [](auto& d, auto*) { devcmd::ContinueRegardless(devcmd::TurnOffISP(d), "the test checks what was sent"); }, {0xFD, 0x13, 1, 0, 0, 0, 0, 0, 0, 0}, RecordKind::Buffered, false, 0, 200, 24},
    {"ISPControl res", devcmd::Cmd::ISPControl, [](auto& d, auto*) { devcmd::ContinueRegardless(devcmd::ISPControl(d, 3, 0x10), "the test checks what was sent"); }, {0xFD, 0x13, 3, 0x10, 0, 0, 0, 0, 0, 0}, RecordKind::Buffered, false, 0, 200, 24},
    {"NOR_RID", devcmd::Cmd::NOR_RID, [](auto& d, auto* b) { devcmd::ContinueRegardless(devcmd::NOR_RID(d, Big(b), false), "the test checks what was sent"); }, {0xFD, 0x15, 0, 0, 0, 0, 0, 0, 0, 0}, RecordKind::Direct, true, 4, 8, 24},
    {"NOR_Erase", devcmd::Cmd::NOR_Erase, [](auto& d, auto*) { devcmd::ContinueRegardless(devcmd::NOR_Erase(d), "the test checks what was sent"); }, {0xFD, 0x15, 1, 0, 0, 0, 0, 0, 0, 0}, RecordKind::Direct, true, 0, 8, 24},
    {"NOR_Write", devcmd::Cmd::NOR_Write, [](auto& d, auto* b) { devcmd::ContinueRegardless(devcmd::NOR_Write(d, 0x0200, Big(b)), "the test checks what was sent"); }, {0xFD, 0x15, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0}, RecordKind::Direct, false, 512, 200, 24},
    {"TurnOnISP", devcmd::Cmd::TurnOnISP, [](auto& d, auto*) { devcmd::ContinueRegardless(devcmd::TurnOnISP(d), "the test checks what was sent"); }, {0xFD, 0x16, 0, 0, 0, 0, 0, 0, 0, 0}, RecordKind::Buffered, true, 1, 200, 24},
    {"GetPortStatus", devcmd::Cmd::GetPortStatus, [](auto& d, auto* b) { devcmd::ContinueRegardless(devcmd::GetPortStatus(d, Big(b)), "the test checks what was sent"); }, {0xFD, 0x17, 0, 0, 0, 0, 0, 0, 0, 0}, RecordKind::Direct, true, 34, 2, 0},
    {"WriteFIFO", devcmd::Cmd::WriteFIFO, [](auto& d, auto* b) { devcmd::ContinueRegardless(devcmd::WriteFIFO(d, 0x8C00, 0x0123, Big(b)), "the test checks what was sent"); },
     {0xFD, 0x19, 1, 0x8C, 0, 0x23, 3, 0x01, 0x23, 0, 0, 0}, RecordKind::Direct, false, 512, 200, 24},
    {"SetWriteProtect", devcmd::Cmd::SetWriteProtect, [](auto& d, auto* b) { b[0] = 1; devcmd::ContinueRegardless(devcmd::SetWriteProtect(d, Big(b)), "the test checks what was sent"); }, {0xF1, 0, 0, 0, 0, 0, 0, 1, 0, 0}, RecordKind::Direct, true, 0, 2, 0},
    {"GetPhyInquiry", devcmd::Cmd::GetPhyInquiry, [](auto& d, auto* b) { devcmd::ContinueRegardless(devcmd::GetPhyInquiry(d, 0x34, Big(b)), "the test checks what was sent"); }, {0xF2, 0, 0, 0, 0, 0x34, 0, 0, 0, 0}, RecordKind::Direct, true, 34, 2, 0},
    {"ReportStatus", devcmd::Cmd::ReportStatus, [](auto& d, auto* b) { devcmd::ContinueRegardless(devcmd::ReportStatus(d, Big(b)), "the test checks what was sent"); }, {0xF6, 0, 0, 0, 0, 0, 0, 0, 0, 0}, RecordKind::Direct, true, 1, 200, 0},
    {"ReadPHYSectors", devcmd::Cmd::ReadPHYSectors, [](auto& d, auto* b) { devcmd::ContinueRegardless(devcmd::ReadPHYSectors(d, 0x00012345, 2, Big(b), false), "the test checks what was sent"); },
     {0xF8, 0, 0, 1, 0x23, 0x45, 0, 0, 2, 0}, RecordKind::Direct, true, 2 * 2048, 20, 0},
    {"ReadPHYSectors FE window", devcmd::Cmd::ReadPHYSectors, [](auto& d, auto* b) { devcmd::ContinueRegardless(devcmd::ReadPHYSectors(d, 0xFE000010, 1, Big(b), false), "the test checks what was sent"); },
     {0xF8, 0xFE, 0xFE, 0, 0, 0x10, 0, 0, 1, 0}, RecordKind::Direct, true, 2048, 20, 0},
    {"ReadRedundant", devcmd::Cmd::ReadRedundant, [](auto& d, auto* b) { devcmd::ContinueRegardless(devcmd::ReadRedundant(d, 0x40, Big(b), false), "the test checks what was sent"); }, {0xF9, 0, 0, 0, 0, 0x40, 0, 0, 0, 0}, RecordKind::Direct, true, 16, 2, 0},
    {"WritePHYSectors other key", devcmd::Cmd::WritePHYSectors, [](auto& d, auto* b) { devcmd::ContinueRegardless(devcmd::WritePHYSectors(d, 0x100, 4, Big(b)), "the test checks what was sent"); },
     {0xFA, 0x3C, 0, 0, 1, 0, 0, 0, 4, 0xC3, 0, 0, 0}, RecordKind::Direct, false, 4 * 2048, 200, 24},
    {"WritePHYSectors maker 07 key", devcmd::Cmd::WritePHYSectors, [](auto& d, auto* b) { d.bMaker07 = true; devcmd::ContinueRegardless(devcmd::WritePHYSectors(d, 0x100, 4, Big(b)), "the test checks what was sent"); },
     {0xFA, 0x5A, 0, 0, 1, 0, 0, 0, 4, 0xA5, 0, 0, 0}, RecordKind::Direct, false, 4 * 2048, 200, 24},
    {"MarkBadBlock", devcmd::Cmd::MarkBadBlock, [](auto& d, auto*) { devcmd::ContinueRegardless(devcmd::MarkBadBlock(d, 0x800, 1), "the test checks what was sent"); }, {0xFB, 0, 0, 0, 8, 0, 0, 0, 1, 0}, RecordKind::Direct, false, 0, 2, 24},
    {"Login", devcmd::Cmd::Login, [](auto& d, auto* b) { b[7] = 2; b[8] = 2; devcmd::ContinueRegardless(devcmd::Login(d, Big(b)), "the test checks what was sent"); }, {0xFC, 0, 0, 0, 0, 0, 0, 2, 2, 0}, RecordKind::Direct, true, 0, 200, 0},
    {"PHYEraseWithReturn", devcmd::Cmd::PHYEraseWithReturn, [](auto& d, auto*) { devcmd::ContinueRegardless(devcmd::PHYEraseWithReturn(d, 0x1000), "the test checks what was sent"); }, {0xFE, 0, 0, 0, 0x10, 0, 0, 0, 0, 0}, RecordKind::Buffered, true, 1, 200, 24},
    {"LTTCommand", devcmd::Cmd::LTTCommand, [](auto& d, auto* b) { b[7] = 0x12; b[8] = 0x34; devcmd::ContinueRegardless(devcmd::LTTCommand(d, 0xE0, 0xC000, Big(b)), "the test checks what was sent"); },
     {0xCF, 0xE0, 0, 0, 0, 0, 0, 0x12, 0x34, 0}, RecordKind::Direct, true, 0xC000, 2, 0},
    {"SDRead", devcmd::Cmd::SDRead, [](auto& d, auto* b) { devcmd::ContinueRegardless(devcmd::SDRead(d, 0x10, 8, 1, Big(b)), "the test checks what was sent"); }, {0xE0, 1, 0, 0, 0, 0x10, 0, 0, 8, 1}, RecordKind::Direct, true, 8 * 512, 2, 0},
    {"SDWrite", devcmd::Cmd::SDWrite, [](auto& d, auto* b) { devcmd::ContinueRegardless(devcmd::SDWrite(d, 0x10, 8, 1, Big(b)), "the test checks what was sent"); }, {0xE0, 2, 0, 0, 0, 0x10, 0, 0, 8, 1}, RecordKind::Direct, false, 8 * 512, 2, 24},
    {"VendorWriteTest other", devcmd::Cmd::VendorWriteTest, [](auto& d, auto* b) { d.sectorSize = 512; devcmd::ContinueRegardless(devcmd::VendorWriteTest(d, 0xAA, 0, 8, Big(b)), "the test checks what was sent"); },
     {0xAA, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0}, RecordKind::Direct, false, 8 * 512, 2, 24},
    {"VendorWriteTest maker 07", devcmd::Cmd::VendorWriteTest, [](auto& d, auto* b) { d.sectorSize = 512; d.bMaker07 = true; devcmd::ContinueRegardless(devcmd::VendorWriteTest(d, 0xAA, 0, 8, Big(b)), "the test checks what was sent"); },
     {0xAA, 0x5A, 0, 0, 0, 0, 0, 0, 8, 0xA5, 0, 0}, RecordKind::Direct, false, 8 * 512, 2, 24},
};

TEST_P(CommandRows, SendsItsRow) {
    const CommandRowCase& c = GetParam();
    testsupport::FakeVolume volume;
    devcmd::StringSink out;
    devcmd::Device d;
    d.volume = &volume;
    d.out = &out;
    d.settings = &devcmd::DefaultDeviceSettings();
    d.sectorSize = 2048;
    std::vector<std::uint8_t> buffer(0x20000, 0);
    c.send(d, buffer.data());

    ASSERT_EQ(volume.sent.size(), 1u);
    const auto& r = volume.sent[0];
    EXPECT_EQ(r.cdb, c.cdb);
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.dataIn, c.dataIn);
    EXPECT_EQ(r.length, c.length);
    EXPECT_EQ(r.timeout, c.timeout);
    EXPECT_EQ(r.senseLength, c.sense);
    // Fixed header fields, and zeros past the CDB.
    EXPECT_EQ(r.record[0] | r.record[1] << 8, 44);
    EXPECT_EQ(r.record[3], 0);
    EXPECT_EQ(r.record[4], 1);
    EXPECT_EQ(r.record[5], 0);
    EXPECT_EQ(platform::pt::Get32(r.record.data(), 24), 48u);
    if (c.kind == RecordKind::Buffered) {
        EXPECT_EQ(platform::pt::Get32(r.record.data(), 20), 80u);
    }
    for (std::size_t i = c.cdb.size(); i < 16; ++i) {
        EXPECT_EQ(r.record[28 + i], 0) << "CDB byte " << i;
    }
}

// A CHECK CONDITION is printed by the report rows and by no other.
TEST_P(CommandRows, PrintsAFailedStatusOnlyWhereItsRowSays) {
    const CommandRowCase& c = GetParam();
    testsupport::FakeVolume volume;
    volume.replies.push_back({true, 0, 2, {0x70, 0, 5}, {}});
    devcmd::StringSink out;
    devcmd::Device d;
    d.volume = &volume;
    d.out = &out;
    d.settings = &devcmd::DefaultDeviceSettings();
    std::vector<std::uint8_t> buffer(0x20000, 0);
    c.send(d, buffer.data());

    const devcmd::Outcome outcome = devcmd::Row(c.cmd).outcome;
    const bool reports = outcome == devcmd::Outcome::Report || outcome == devcmd::Outcome::ReportAndDump;
    EXPECT_EQ(out.Text().find("Scsi status: 02h") != std::string::npos, reports) << out.Text();
}

INSTANTIATE_TEST_SUITE_P(AllCommands, CommandRows, ::testing::ValuesIn(kCases), [](const auto& param_info) {
    std::string name = param_info.param.name;
    for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    }
    return name;
});

TEST(CommandTable, RowsAreInTheOrderOfTheirNames) {
    int i = 0;
    for (const auto& row : devcmd::CommandTable()) {
        EXPECT_EQ(static_cast<int>(row.cmd), i++) << row.name;
    }
}

// The command table as the vendor command set lists it, typed out row by row: the CDB with every
// variable byte as 00, its length, record, direction, data length, time-out, sense length and
// result. Written from the command list, not from the code.
struct ListedRow {
    devcmd::Cmd cmd;
    const char* name;
    Bytes cdb;  // CDB length = its size
    devcmd::RecordChoice record;
    bool dataIn;
    std::uint32_t length;
    std::uint32_t timeout;
    std::uint8_t sense;
    devcmd::Outcome result;
};

using C = devcmd::Cmd;
using Rec = devcmd::RecordChoice;
using Res = devcmd::Outcome;
constexpr bool kIn = true;
constexpr bool kOut = false;
constexpr std::uint32_t kSectors = devcmd::kLengthBySectors;   // n x sectorSize
constexpr std::uint32_t kCard = devcmd::kLengthByCardSectors;  // n x 512
constexpr std::uint32_t kCaller = devcmd::kLengthByCaller;

// clang-format off
const ListedRow kListed[] = {
    // Standard commands.
    {C::Inquiry, "Inquiry", {0x12, 0x00, 0x00, 0x00, 0x50, 0x00}, Rec::Buffered, kIn, 80, 200, 24, Res::Silent},
    {C::InquiryViewer, "Inquiry (viewer)", {0x12, 0x00, 0x00, 0x00, 0xB4, 0x00}, Rec::Buffered, kIn, 180, 20, 24, Res::Boolean},
    {C::TestUnitReady, "TestUnitReady", {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, Rec::Buffered, kIn, 0, 200, 24, Res::Flag},
    {C::ReadCapacity, "ReadCapacity", {0x25, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, Rec::Buffered, kIn, 80, 200, 24, Res::Silent},
    {C::ReadCapacityViewer, "ReadCapacity (viewer)", {0x25, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, Rec::Buffered, kIn, 8, 2, 24, Res::Boolean},
    {C::ReadLBASectors, "ReadLBASectors", {0x28, 0x00, 0, 0, 0, 0, 0x00, 0x00, 0, 0x00}, Rec::Direct, kIn, kSectors, 2, 0, Res::Report},
    // Operation code FD with a sub-code.
    {C::ReadXdata, "ReadXdata", {0xFD, 0x00, 0x00, 0, 0, 0x00, 0, 0x00, 0x01, 0x00}, Rec::Direct, kIn, 512, 65535, 24, Res::ReportAndDump},
    {C::ReadXdataViewer, "ReadXdata (viewer)", {0xFD, 0x00, 0x00, 0, 0, 0xFF, 0, 0, 0, 0x00}, Rec::ByLength, kIn, kCaller, 2000, 24, Res::Boolean},
    {C::WriteXdata, "WriteXdata", {0xFD, 0x00, 0x01, 0, 0, 0, 0x03, 0, 0, 0x00, 0x00, 0x00}, Rec::Direct, kOut, 512, 200, 24, Res::Report},
    {C::WriteXdataViewer, "WriteXdata (viewer)", {0xFD, 0x00, 0x01, 0, 0, 0, 0x03, 0, 0, 0x00}, Rec::Direct, kOut, 512, 2000, 24, Res::Boolean},
    {C::ReadSpace2, "ReadSpace2", {0xFD, 0x00, 0x02, 0, 0, 0x00, 0, 0x00, 0x01, 0x00}, Rec::Direct, kIn, 512, 65535, 24, Res::ReportAndDump},
    {C::ReadCodeMemory, "ReadCodeMemory", {0xFD, 0x00, 0x04, 0, 0, 0x00, 0x00, 0x00, 0x01, 0x00}, Rec::Direct, kIn, 512, 16, 24, Res::ReportAndDump},
    {C::ViewerStatusFD02, "ViewerStatusFD02", {0xFD, 0x02, 0x00, 0x00, 0x00, 0x00}, Rec::Buffered, kIn, 1, 2, 24, Res::Boolean},
    {C::TurnOnISP2, "TurnOnISP2", {0xFD, 0x06, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, Rec::Buffered, kIn, 1, 200, 24, Res::Byte},
    {C::TurnOnISP2Viewer, "TurnOnISP2 (viewer)", {0xFD, 0x06, 0x07, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, Rec::Buffered, kIn, 0, 20000, 24, Res::Boolean},
    {C::CheckBlock, "CheckBlock", {0xFD, 0x06, 0x06, 0, 0, 0, 0x00, 0x00, 0x00, 0x00}, Rec::Buffered, kIn, 0, 400, 24, Res::Silent},
    {C::SetHideAutoRun, "SetHideAutoRun", {0xFD, 0x0B, 0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, Rec::Direct, kIn, 2, 2, 0, Res::Silent},
    {C::GetChipID, "GetChipID", {0xFD, 0, 0, 0, 0, 0x00, 0x00, 0x00, 0x00, 0x00}, Rec::Buffered, kIn, 8, 200, 24, Res::Silent},
    {C::GetChipIDViewer, "GetChipID (viewer)", {0xFD, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, Rec::Buffered, kIn, 5, 2, 24, Res::Boolean},
    {C::DualDetect, "DualDetect", {0xFD, 0x11, 0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, Rec::Buffered, kIn, 0, 200, 24, Res::Silent},
    {C::ISPControl, "ISPControl", {0xFD, 0x13, 0, 0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, Rec::Buffered, kOut, 0, 200, 24, Res::Silent},
    {C::PrepareCodeLoad, "PrepareCodeLoad", {0xFD, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, Rec::Buffered, kIn, 0, 20000, 24, Res::Boolean},
    {C::NOR_RID, "NOR_RID", {0xFD, 0x15, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, Rec::Direct, kIn, 4, 8, 24, Res::ReportAndDump},
    {C::NOR_Erase, "NOR_Erase", {0xFD, 0x15, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, Rec::Direct, kIn, 0, 8, 24, Res::Report},
    {C::NOR_Write, "NOR_Write", {0xFD, 0x15, 0x02, 0, 0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, Rec::Direct, kOut, 512, 200, 24, Res::Report},
    {C::TurnOnISP, "TurnOnISP", {0xFD, 0x16, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, Rec::Buffered, kIn, 1, 200, 24, Res::Byte},
    {C::GetPortStatus, "GetPortStatus", {0xFD, 0x17, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, Rec::Direct, kIn, 34, 2, 0, Res::Silent},
    {C::WriteFIFO, "WriteFIFO", {0xFD, 0x19, 0x01, 0, 0, 0, 0x03, 0, 0, 0x00, 0x00, 0x00}, Rec::Direct, kOut, 512, 200, 24, Res::Report},
    // Other vendor operation codes.
    {C::SetWriteProtect, "SetWriteProtect", {0xF1, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0, 0x00, 0x00}, Rec::Direct, kIn, 0, 2, 0, Res::Silent},
    {C::GetPhyInquiry, "GetPhyInquiry", {0xF2, 0x00, 0, 0, 0, 0, 0x00, 0x00, 0x00, 0x00}, Rec::Direct, kIn, 34, 2, 0, Res::Silent},
    {C::GetPhyInquiryViewer, "GetPhyInquiry (viewer)", {0xF2, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, Rec::Buffered, kIn, 34, 2, 24, Res::Boolean},
    {C::ViewerStatusF3, "ViewerStatusF3", {0xF3, 0x00, 0x00, 0x00, 0x00, 0x00}, Rec::Buffered, kIn, 1, 2, 24, Res::Boolean},
    {C::ReportStatus, "ReportStatus", {0xF6, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, Rec::Direct, kIn, 1, 200, 0, Res::Silent},
    {C::ReadPHYSectors, "ReadPHYSectors", {0xF8, 0, 0, 0, 0, 0, 0x00, 0x00, 0, 0x00}, Rec::Direct, kIn, kSectors, 20, 0, Res::ReportAndDump},
    {C::ReadPHYSectorsViewer, "ReadPHYSectors (viewer)", {0xF8, 0x00, 0, 0, 0, 0, 0x00, 0, 0, 0x00}, Rec::ByLength, kIn, kCaller, 200, 24, Res::Boolean},
    {C::ReadRedundant, "ReadRedundant", {0xF9, 0x00, 0, 0, 0, 0, 0x00, 0x00, 0x00, 0x00}, Rec::Direct, kIn, 16, 2, 0, Res::ReportAndDump},
    {C::WritePHYSectors, "WritePHYSectors", {0xFA, 0, 0, 0, 0, 0, 0x00, 0x00, 0, 0, 0x00, 0x00, 0x00}, Rec::Direct, kOut, kSectors, 200, 24, Res::Report},
    {C::MarkBadBlock, "MarkBadBlock", {0xFB, 0x00, 0, 0, 0, 0, 0x00, 0x00, 0, 0x00}, Rec::Direct, kOut, 0, 2, 24, Res::Report},
    {C::Login, "Login", {0xFC, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0, 0, 0x00}, Rec::Direct, kIn, 0, 200, 0, Res::Silent},
    {C::PHYEraseWithReturn, "PHYEraseWithReturn", {0xFE, 0x00, 0, 0, 0, 0, 0x00, 0x00, 0x00, 0x00}, Rec::Buffered, kIn, 1, 200, 24, Res::Byte},
    {C::LTTCommand, "LTTCommand", {0xCF, 0, 0x00, 0x00, 0x00, 0x00, 0x00, 0, 0, 0x00}, Rec::Direct, kIn, kCaller, 2, 0, Res::Silent},
    {C::SDRead, "SDRead", {0xE0, 0x01, 0, 0, 0, 0, 0x00, 0x00, 0, 0}, Rec::Direct, kIn, kCard, 2, 0, Res::Report},
    {C::SDWrite, "SDWrite", {0xE0, 0x02, 0, 0, 0, 0, 0x00, 0x00, 0, 0}, Rec::Direct, kOut, kCard, 2, 24, Res::Report},
    {C::VendorWriteTest, "VendorWriteTest", {0, 0, 0, 0, 0, 0, 0x00, 0x00, 0, 0, 0x00, 0x00}, Rec::Direct, kOut, kSectors, 2, 24, Res::Report},
};
// clang-format on

TEST(CommandTable, EveryRowIsAsListed) {
    ASSERT_EQ(devcmd::CommandTable().size(), std::size(kListed)) << "one row per listed command";
    for (const ListedRow& want : kListed) {
        SCOPED_TRACE(want.name);
        const devcmd::CommandRow& row = devcmd::Row(want.cmd);
        EXPECT_STREQ(row.name, want.name);
        EXPECT_EQ(row.cdbLength, want.cdb.size());
        for (std::size_t i = 0; i < std::size(row.cdb); ++i) {
            EXPECT_EQ(row.cdb[i], i < want.cdb.size() ? want.cdb[i] : 0) << "CDB byte " << i;
        }
        EXPECT_EQ(row.record, want.record);
        EXPECT_EQ(row.dataIn, want.dataIn);
        EXPECT_EQ(row.length, want.length);
        EXPECT_EQ(row.timeout, want.timeout);
        EXPECT_EQ(row.sense, want.sense);
        EXPECT_EQ(row.outcome, want.result);
    }
}

TEST(CommandTable, SectorRunsUseTheFlashSectorOrTheCardSector) {
    EXPECT_EQ(devcmd::SectorRunLength(devcmd::Row(C::ReadPHYSectors), 3, 2048), 3u * 2048);
    EXPECT_EQ(devcmd::SectorRunLength(devcmd::Row(C::SDRead), 3, 2048), 3u * 512);
    EXPECT_EQ(devcmd::SectorRunLength(devcmd::Row(C::WritePHYSectors), 255, 4096), 255u * 4096);
}

struct CommandFixture {
    testsupport::FakeVolume volume;
    devcmd::StringSink out;
    devcmd::Device d;
    std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(0x20000, 0);
    CommandFixture() {
        d.volume = &volume;
        d.out = &out;
        d.settings = &devcmd::DefaultDeviceSettings();
    }
};

TEST(CommandRules, ShorterCdbAfterLongerOneCarriesZeros) {
    CommandFixture f;
    devcmd::ContinueRegardless(devcmd::WriteXdata(f.d, 0xFFFF, 0xFFFF, {f.buffer.data(), 512}),
                               "the test checks what was sent");
    devcmd::ContinueRegardless(devcmd::GetPortStatus(f.d, {f.buffer.data(), 512}),
                               "the test checks what was sent");
    const auto& rec = f.volume.sent[1].record;
    for (std::size_t i = 2; i < 16; ++i) {
        EXPECT_EQ(rec[28 + i], 0);
    }
}

TEST(CommandRules, WriteXdataAlwaysSends512BytesAndNeedsThem) {
    CommandFixture f;
    f.buffer[0] = 0x5A;
    f.buffer[511] = 0x77;
    devcmd::ContinueRegardless(devcmd::WriteXdata(f.d, 0x4161, 1, {f.buffer.data(), 512}),
                               "the test checks what was sent");
    ASSERT_EQ(f.volume.sent.size(), 1u);
    EXPECT_EQ(f.volume.sent[0].dataOut.size(), 512u);
    EXPECT_EQ(f.volume.sent[0].dataOut[511], 0x77);

    EXPECT_FALSE(devcmd::WriteXdata(f.d, 0x4161, 1, {f.buffer.data(), 1}));
    EXPECT_EQ(f.volume.sent.size(), 1u) << "a short buffer is refused before sending";
    EXPECT_NE(f.out.Text().find("request not sent"), std::string::npos);
}

TEST(CommandRules, SectorReadLongerThanBufferIsRefused) {
    CommandFixture f;
    f.d.sectorSize = 4096;
    EXPECT_FALSE(devcmd::ReadPHYSectors(f.d, 0, 2, {f.buffer.data(), 8191}, false));
    EXPECT_TRUE(f.volume.sent.empty());
}

TEST(CommandRules, TurnOnIspResults) {
    CommandFixture f;
    f.volume.replies.push_back({true, 0, 0, {}, {0x00}});
    EXPECT_EQ(devcmd::TurnOnISP(f.d).ReplyByte(), 0);
    f.volume.replies.push_back({true, 0, 0, {}, {0x07}});
    EXPECT_EQ(devcmd::TurnOnISP(f.d).ReplyByte(), 7);
    f.volume.replies.push_back({false, 31, 0, {}, {}});
    const devcmd::RequestOutcome lost = devcmd::TurnOnISP(f.d);
    EXPECT_EQ(lost.kind(), devcmd::RequestOutcome::Kind::NoAnswer);
    EXPECT_EQ(lost.PlatformError(), 31u);
    EXPECT_FALSE(lost.ReplyByteIs(0));
    EXPECT_THROW((void)lost.ReplyByte(), devcmd::UnansweredReply);
    EXPECT_EQ(f.out.Text(), "");
    f.volume.replies.push_back({true, 0, 2, {0x70}, {0x00}});
    EXPECT_EQ(devcmd::TurnOnISP2(f.d).kind(), devcmd::RequestOutcome::Kind::CheckCondition);
    EXPECT_EQ(f.out.Text(), "\nTurnOnISP2 FALSE");
}

TEST(CommandRules, EraseByteOnlyFromAnAnsweredRequest) {
    CommandFixture f;
    f.volume.replies.push_back({true, 0, 0, {}, {0x03}});
    EXPECT_EQ(devcmd::PHYEraseWithReturn(f.d, 0).ReplyByte(), 3);
    f.volume.replies.push_back({true, 0, 2, {0x70}, {0x00}});
    const devcmd::RequestOutcome refused = devcmd::PHYEraseWithReturn(f.d, 0);
    EXPECT_FALSE(refused.ReplyByteIs(0));  // the cleared reply area is no erase status
    EXPECT_THROW((void)refused.ReplyByte(), devcmd::UnansweredReply);
    EXPECT_EQ(f.out.Text(), "");
}

TEST(CommandRules, TurnOffIspReportsScsiFailure) {
    CommandFixture f;
    f.volume.replies.push_back({true, 0, 2, {}, {}});
    devcmd::ContinueRegardless(devcmd::TurnOffISP(f.d), "the test checks what was sent");
    EXPECT_EQ(f.out.Text(), "\nTurnOffISP FALSE");
}

TEST(CommandRules, ReadRedundantDumpsSixteenBytes) {
    CommandFixture f;
    f.volume.replies.push_back({true, 0, 0, {}, Bytes(16, 0x41)});
    devcmd::ContinueRegardless(devcmd::ReadRedundant(f.d, 0, {f.buffer.data(), 16}, true),
                               "the test checks what was sent");
    const std::string expected =
        "      00 01 02 03 04 05 06 07  08 09 0A 0B 0C 0D 0E 0F   0123456789ABCDEF\n      " +
        std::string(67, '-') +
        "\n 000  41 41 41 41 41 41 41 41  41 41 41 41 41 41 41 41   AAAAAAAAAAAAAAAA\n\n\n";
    EXPECT_EQ(f.out.Text(), expected);
}

TEST(CommandRules, SetXdata3HighNibbleKeepsLowNibble) {
    CommandFixture f;
    f.volume.replies.push_back({true, 0, 0, {}, {0xA7}});
    devcmd::ContinueRegardless(devcmd::SetXdata3HighNibble(f.d, 0x30, {f.buffer.data(), 512}),
                               "the test checks what was sent");
    ASSERT_EQ(f.volume.sent.size(), 2u);
    EXPECT_EQ(f.volume.sent[0].cdb, (Bytes{0xFD, 0, 0, 0, 3, 0, 0, 0, 1, 0}));
    EXPECT_EQ(f.volume.sent[1].cdb, (Bytes{0xFD, 0, 1, 0, 3, 0x37, 3, 0, 1, 0, 0, 0}));
}

TEST(CommandRules, ReadLbaSectorsAnnouncesTheRead) {
    CommandFixture f;
    f.d.sectorSize = 512;
    devcmd::ContinueRegardless(devcmd::ReadLBASectors(f.d, 0x1F, 8, {f.buffer.data(), 4096}),
                               "the test checks what was sent");
    EXPECT_EQ(f.out.Text(), "Read   8 sectors at 1f.\n");
}

}  // namespace
