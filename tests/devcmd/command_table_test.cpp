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

struct Case {
    const char* name;
    std::function<void(devcmd::Device&, std::uint8_t* buf)> send;
    Bytes cdb;
    RecordKind kind;
    bool dataIn;
    std::uint32_t length;
    std::uint32_t timeout;
    std::uint8_t sense;
};

class CommandRows : public ::testing::TestWithParam<Case> {};

std::span<std::uint8_t> Big(std::uint8_t* b) {
    return {b, 0x20000};
}

const Case kCases[] = {
    {"Inquiry", [](auto& d, auto*) { devcmd::Inquiry(d); }, {0x12, 0, 0, 0, 0x50, 0}, RecordKind::Buffered, true, 80, 200, 24},
    {"TestUnitReady", [](auto& d, auto*) { devcmd::TestUnitReady(d); }, Bytes(10, 0), RecordKind::Buffered, true, 0, 200, 24},
    {"ReadCapacity", [](auto& d, auto*) { devcmd::ReadCapacity(d); }, {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, RecordKind::Buffered, true, 80, 200, 24},
    {"ReadLBASectors", [](auto& d, auto* b) { devcmd::ReadLBASectors(d, 0x01020304, 3, Big(b)); },
     {0x28, 0, 1, 2, 3, 4, 0, 0, 3, 0}, RecordKind::Direct, true, 3 * 2048, 2, 0},
    {"ReadXdata", [](auto& d, auto* b) { devcmd::ReadXdata(d, 0x02412F, Big(b), 16, false); },
     {0xFD, 0, 0, 0x41, 0x2F, 0, 0x02, 0, 1, 0}, RecordKind::Direct, true, 512, 65535, 24},
    {"WriteXdata one byte", [](auto& d, auto* b) { b[0] = 0x5A; devcmd::WriteXdata(d, 0x4161, 1, Big(b)); },
     {0xFD, 0, 1, 0x41, 0x61, 0x5A, 3, 0, 1, 0, 0, 0}, RecordKind::Direct, false, 512, 200, 24},
    {"ReadSpace2", [](auto& d, auto* b) { devcmd::ReadSpace2(d, 0x8E00, Big(b), false); },
     {0xFD, 0, 2, 0x8E, 0, 0, 0, 0, 1, 0}, RecordKind::Direct, true, 512, 65535, 24},
    {"ReadCodeMemory", [](auto& d, auto* b) { devcmd::ReadCodeMemory(d, 0x1200, Big(b), false); },
     {0xFD, 0, 4, 0x12, 0, 0, 0, 0, 1, 0}, RecordKind::Direct, true, 512, 16, 24},
    {"TurnOnISP2", [](auto& d, auto*) { devcmd::TurnOnISP2(d); }, {0xFD, 6, 7, 0, 0, 0, 0, 0, 0, 0}, RecordKind::Buffered, true, 1, 200, 24},
    {"CheckBlock", [](auto& d, auto*) { devcmd::CheckBlock(d, 1, 2, 4); }, {0xFD, 6, 6, 1, 2, 4, 0, 0, 0, 0}, RecordKind::Buffered, true, 0, 400, 24},
    {"SetHideAutoRun", [](auto& d, auto* b) { b[0] = 1; devcmd::SetHideAutoRun(d, Big(b)); }, {0xFD, 0x0B, 1, 0, 0, 0, 0, 0, 0, 0}, RecordKind::Direct, true, 2, 2, 0},
    {"GetChipID gen 0", [](auto& d, auto*) { devcmd::GetChipID(d, 0x0E, 0xFB, 1); }, {0xFD, 0x10, 0x0E, 0xFB, 1, 0, 0, 0, 0, 0}, RecordKind::Buffered, true, 8, 200, 24},
    {"GetChipID gen 1", [](auto& d, auto*) { d.bFW_Version = 1; devcmd::GetChipID(d, 0, 0, 0); }, {0xFD, 0x18, 0, 0, 0, 0, 0, 0, 0, 0}, RecordKind::Buffered, true, 8, 200, 24},
    {"GetChipID gen 4", [](auto& d, auto*) { d.bFW_Version = 4; devcmd::GetChipID(d, 0, 0, 0); }, {0xFD, 0x10, 0, 0, 0, 0, 0, 0, 0, 0}, RecordKind::Buffered, true, 8, 200, 24},
    {"DualDetect", [](auto& d, auto*) { devcmd::DualDetect(d, 1); }, {0xFD, 0x11, 1, 0, 0, 0, 0, 0, 0, 0}, RecordKind::Buffered, true, 0, 200, 24},
    {"TurnOffISP", [](auto& d, auto*) { devcmd::TurnOffISP(d); }, {0xFD, 0x13, 1, 0, 0, 0, 0, 0, 0, 0}, RecordKind::Buffered, false, 0, 200, 24},
    {"ISPControl res", [](auto& d, auto*) { devcmd::ISPControl(d, 3, 0x10); }, {0xFD, 0x13, 3, 0x10, 0, 0, 0, 0, 0, 0}, RecordKind::Buffered, false, 0, 200, 24},
    {"NOR_RID", [](auto& d, auto* b) { devcmd::NOR_RID(d, Big(b), false); }, {0xFD, 0x15, 0, 0, 0, 0, 0, 0, 0, 0}, RecordKind::Direct, true, 4, 8, 24},
    {"NOR_Erase", [](auto& d, auto*) { devcmd::NOR_Erase(d); }, {0xFD, 0x15, 1, 0, 0, 0, 0, 0, 0, 0}, RecordKind::Direct, true, 0, 8, 24},
    {"NOR_Write", [](auto& d, auto* b) { devcmd::NOR_Write(d, 0x0200, Big(b)); }, {0xFD, 0x15, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0}, RecordKind::Direct, false, 512, 200, 24},
    {"TurnOnISP", [](auto& d, auto*) { devcmd::TurnOnISP(d); }, {0xFD, 0x16, 0, 0, 0, 0, 0, 0, 0, 0}, RecordKind::Buffered, true, 1, 200, 24},
    {"GetPortStatus", [](auto& d, auto* b) { devcmd::GetPortStatus(d, Big(b)); }, {0xFD, 0x17, 0, 0, 0, 0, 0, 0, 0, 0}, RecordKind::Direct, true, 34, 2, 0},
    {"WriteFIFO", [](auto& d, auto* b) { devcmd::WriteFIFO(d, 0x8C00, 0x0123, Big(b)); },
     {0xFD, 0x19, 1, 0x8C, 0, 0x23, 3, 0x01, 0x23, 0, 0, 0}, RecordKind::Direct, false, 512, 200, 24},
    {"SetWriteProtect", [](auto& d, auto* b) { b[0] = 1; devcmd::SetWriteProtect(d, Big(b)); }, {0xF1, 0, 0, 0, 0, 0, 0, 1, 0, 0}, RecordKind::Direct, true, 0, 2, 0},
    {"GetPhyInquiry", [](auto& d, auto* b) { devcmd::GetPhyInquiry(d, 0x34, Big(b)); }, {0xF2, 0, 0, 0, 0, 0x34, 0, 0, 0, 0}, RecordKind::Direct, true, 34, 2, 0},
    {"ReportStatus", [](auto& d, auto* b) { devcmd::ReportStatus(d, Big(b)); }, {0xF6, 0, 0, 0, 0, 0, 0, 0, 0, 0}, RecordKind::Direct, true, 1, 200, 0},
    {"ReadPHYSectors", [](auto& d, auto* b) { devcmd::ReadPHYSectors(d, 0x00012345, 2, Big(b), false); },
     {0xF8, 0, 0, 1, 0x23, 0x45, 0, 0, 2, 0}, RecordKind::Direct, true, 2 * 2048, 20, 0},
    {"ReadPHYSectors FE window", [](auto& d, auto* b) { devcmd::ReadPHYSectors(d, 0xFE000010, 1, Big(b), false); },
     {0xF8, 0xFE, 0xFE, 0, 0, 0x10, 0, 0, 1, 0}, RecordKind::Direct, true, 2048, 20, 0},
    {"ReadRedundant", [](auto& d, auto* b) { devcmd::ReadRedundant(d, 0x40, Big(b), false); }, {0xF9, 0, 0, 0, 0, 0x40, 0, 0, 0, 0}, RecordKind::Direct, true, 16, 2, 0},
    {"WritePHYSectors other key", [](auto& d, auto* b) { devcmd::WritePHYSectors(d, 0x100, 4, Big(b)); },
     {0xFA, 0x3C, 0, 0, 1, 0, 0, 0, 4, 0xC3, 0, 0, 0}, RecordKind::Direct, false, 4 * 2048, 200, 24},
    {"WritePHYSectors maker 07 key", [](auto& d, auto* b) { d.bMaker07 = true; devcmd::WritePHYSectors(d, 0x100, 4, Big(b)); },
     {0xFA, 0x5A, 0, 0, 1, 0, 0, 0, 4, 0xA5, 0, 0, 0}, RecordKind::Direct, false, 4 * 2048, 200, 24},
    {"MarkBadBlock", [](auto& d, auto*) { devcmd::MarkBadBlock(d, 0x800, 1); }, {0xFB, 0, 0, 0, 8, 0, 0, 0, 1, 0}, RecordKind::Direct, false, 0, 2, 24},
    {"Login", [](auto& d, auto* b) { b[7] = 2; b[8] = 2; devcmd::Login(d, Big(b)); }, {0xFC, 0, 0, 0, 0, 0, 0, 2, 2, 0}, RecordKind::Direct, true, 0, 200, 0},
    {"PHYEraseWithReturn", [](auto& d, auto*) { devcmd::PHYEraseWithReturn(d, 0x1000); }, {0xFE, 0, 0, 0, 0x10, 0, 0, 0, 0, 0}, RecordKind::Buffered, true, 1, 200, 24},
    {"LTTCommand", [](auto& d, auto* b) { b[7] = 0x12; b[8] = 0x34; devcmd::LTTCommand(d, 0xE0, 0xC000, Big(b)); },
     {0xCF, 0xE0, 0, 0, 0, 0, 0, 0x12, 0x34, 0}, RecordKind::Direct, true, 0xC000, 2, 0},
    {"SDRead", [](auto& d, auto* b) { devcmd::SDRead(d, 0x10, 8, 1, Big(b)); }, {0xE0, 1, 0, 0, 0, 0x10, 0, 0, 8, 1}, RecordKind::Direct, true, 8 * 512, 2, 0},
    {"SDWrite", [](auto& d, auto* b) { devcmd::SDWrite(d, 0x10, 8, 1, Big(b)); }, {0xE0, 2, 0, 0, 0, 0x10, 0, 0, 8, 1}, RecordKind::Direct, false, 8 * 512, 2, 24},
    {"VendorWriteTest other", [](auto& d, auto* b) { d.sectorSize = 512; devcmd::VendorWriteTest(d, 0xAA, 0, 8, Big(b)); },
     {0xAA, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0}, RecordKind::Direct, false, 8 * 512, 2, 24},
    {"VendorWriteTest maker 07", [](auto& d, auto* b) { d.sectorSize = 512; d.bMaker07 = true; devcmd::VendorWriteTest(d, 0xAA, 0, 8, Big(b)); },
     {0xAA, 0x5A, 0, 0, 0, 0, 0, 0, 8, 0xA5, 0, 0}, RecordKind::Direct, false, 8 * 512, 2, 24},
};

TEST_P(CommandRows, SendsItsRow) {
    const Case& c = GetParam();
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

struct Fixture {
    testsupport::FakeVolume volume;
    devcmd::StringSink out;
    devcmd::Device d;
    std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(0x20000, 0);
    Fixture() {
        d.volume = &volume;
        d.out = &out;
        d.settings = &devcmd::DefaultDeviceSettings();
    }
};

TEST(CommandRules, ShorterCdbAfterLongerOneCarriesZeros) {
    Fixture f;
    devcmd::WriteXdata(f.d, 0xFFFF, 0xFFFF, {f.buffer.data(), 512});
    devcmd::GetPortStatus(f.d, {f.buffer.data(), 512});
    const auto& rec = f.volume.sent[1].record;
    for (std::size_t i = 2; i < 16; ++i) {
        EXPECT_EQ(rec[28 + i], 0);
    }
}

TEST(CommandRules, WriteXdataAlwaysSends512BytesAndNeedsThem) {
    Fixture f;
    f.buffer[0] = 0x5A;
    f.buffer[511] = 0x77;
    devcmd::WriteXdata(f.d, 0x4161, 1, {f.buffer.data(), 512});
    ASSERT_EQ(f.volume.sent.size(), 1u);
    EXPECT_EQ(f.volume.sent[0].dataOut.size(), 512u);
    EXPECT_EQ(f.volume.sent[0].dataOut[511], 0x77);

    EXPECT_FALSE(devcmd::WriteXdata(f.d, 0x4161, 1, {f.buffer.data(), 1}));
    EXPECT_EQ(f.volume.sent.size(), 1u) << "a short buffer is refused before sending";
    EXPECT_NE(f.out.Text().find("request not sent"), std::string::npos);
}

TEST(CommandRules, SectorReadLongerThanBufferIsRefused) {
    Fixture f;
    f.d.sectorSize = 4096;
    EXPECT_FALSE(devcmd::ReadPHYSectors(f.d, 0, 2, {f.buffer.data(), 8191}, false));
    EXPECT_TRUE(f.volume.sent.empty());
}

TEST(CommandRules, TurnOnIspResults) {
    Fixture f;
    f.volume.replies.push_back({true, 0, 0, {}, {0x00}});
    EXPECT_EQ(devcmd::TurnOnISP(f.d), 0);
    f.volume.replies.push_back({true, 0, 0, {}, {0x07}});
    EXPECT_EQ(devcmd::TurnOnISP(f.d), 7);
    f.volume.replies.push_back({false, 31, 0, {}, {}});
    EXPECT_EQ(devcmd::TurnOnISP(f.d), 1);
    EXPECT_EQ(f.out.Text(), "");
    f.volume.replies.push_back({true, 0, 2, {0x70}, {0x00}});
    EXPECT_EQ(devcmd::TurnOnISP2(f.d), 1);
    EXPECT_EQ(f.out.Text(), "\nTurnOnISP2 FALSE");
}

TEST(CommandRules, EraseGivesTheDeviceByteWhateverTheStatus) {
    Fixture f;
    f.volume.replies.push_back({true, 0, 2, {0x70}, {0x03}});
    EXPECT_EQ(devcmd::PHYEraseWithReturn(f.d, 0), 3);
    EXPECT_EQ(f.out.Text(), "");
}

TEST(CommandRules, TurnOffIspReportsScsiFailure) {
    Fixture f;
    f.volume.replies.push_back({true, 0, 2, {}, {}});
    devcmd::TurnOffISP(f.d);
    EXPECT_EQ(f.out.Text(), "\nTurnOffISP FALSE");
}

TEST(CommandRules, ReadRedundantDumpsSixteenBytes) {
    Fixture f;
    f.volume.replies.push_back({true, 0, 0, {}, Bytes(16, 0x41)});
    devcmd::ReadRedundant(f.d, 0, {f.buffer.data(), 16}, true);
    const std::string expected =
        "      00 01 02 03 04 05 06 07  08 09 0A 0B 0C 0D 0E 0F   0123456789ABCDEF\n      " +
        std::string(67, '-') +
        "\n 000  41 41 41 41 41 41 41 41  41 41 41 41 41 41 41 41   AAAAAAAAAAAAAAAA\n\n\n";
    EXPECT_EQ(f.out.Text(), expected);
}

TEST(CommandRules, SetXdata3HighNibbleKeepsLowNibble) {
    Fixture f;
    f.volume.replies.push_back({true, 0, 0, {}, {0xA7}});
    devcmd::SetXdata3HighNibble(f.d, 0x30, {f.buffer.data(), 512});
    ASSERT_EQ(f.volume.sent.size(), 2u);
    EXPECT_EQ(f.volume.sent[0].cdb, (Bytes{0xFD, 0, 0, 0, 3, 0, 0, 0, 1, 0}));
    EXPECT_EQ(f.volume.sent[1].cdb, (Bytes{0xFD, 0, 1, 0, 3, 0x37, 3, 0, 1, 0, 0, 0}));
}

TEST(CommandRules, ReadLbaSectorsAnnouncesTheRead) {
    Fixture f;
    f.d.sectorSize = 512;
    devcmd::ReadLBASectors(f.d, 0x1F, 8, {f.buffer.data(), 4096});
    EXPECT_EQ(f.out.Text(), "Read   8 sectors at 1f.\n");
}

}  // namespace
