#include "devcmd/commands.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <optional>

#include "devcmd/byte_order.h"
#include "devcmd/command_table.h"
#include "devcmd/device_layout.h"
#include "devcmd/diagnostics.h"
#include "devcmd/request_header.h"
#include "devcmd/transmit.h"

namespace devcmd {

namespace {

using platform::RecordKind;

// One request being built on the program-wide record of its kind.
struct Request {
    Device& d;
    const CommandRow& row;
    std::uint32_t length;
    std::uint8_t* record;
    std::uint8_t* cdb;
    std::uint8_t* data;  // the caller's buffer (direct) or the data area (buffered)
    RecordKind kind;
};

// Steps 1-3 of sending: clear the record of the row's kind, fill the header from the row, copy
// the fixed CDB bytes.
Request BeginRequest(Device& d, const CommandRow& row, std::uint32_t length, std::uint8_t* buffer) {
    const bool buffered = row.record == RecordChoice::Buffered;
    const RecordKind kind = buffered ? RecordKind::Buffered : RecordKind::Direct;
    PassThroughHeader* h;
    std::uint8_t* record;
    if (buffered) {
        std::memset(&d.buffered, 0, sizeof d.buffered);
        h = &d.buffered.header;
        record = reinterpret_cast<std::uint8_t*>(&d.buffered);
    } else {
        std::memset(&d.direct, 0, sizeof d.direct);
        h = &d.direct.header;
        record = reinterpret_cast<std::uint8_t*>(&d.direct);
    }
    FillHeader(*h, kind, {row.cdb, row.cdbLength, row.sense, row.dataIn, length, row.timeout}, buffer);
    return {d, row, length, record, h->Cdb, buffered ? d.buffered.Data : buffer, kind};
}

// A row with a fixed data length.
Request Begin(Device& d, Cmd cmd, std::uint8_t* buffer) {
    const CommandRow& row = Row(cmd);
    assert(HasFixedLength(row));
    return BeginRequest(d, row, row.length, buffer);
}

// A row whose length is a run of n sectors.
Request BeginRun(Device& d, Cmd cmd, std::uint16_t n, std::uint8_t* buffer) {
    const CommandRow& row = Row(cmd);
    return BeginRequest(d, row, SectorRunLength(row, n, d.sectorSize), buffer);
}

// Where the reply data of the request lies: the data area of a buffered record, the caller's
// buffer of a direct one.
std::span<const std::uint8_t> ReplyArea(const Request& r) {
    return {r.data, r.data == nullptr ? 0 : r.length};
}

RequestOutcome Judge(const Request& r) {
    return JudgeRequest(r.d.lastIo, r.record, ReplyArea(r));
}

platform::IoResult Send(Request& r) {
    if (r.d.volume == nullptr) {
        r.d.lastIo = {false, 0, 6};  // no handle: the platform's "invalid handle"
    } else {
        r.d.lastIo = Transmit(*r.d.volume, r.kind, r.record, r.kind == RecordKind::Direct ? r.data : nullptr);
    }
    if (!Judge(r).Answered()) {
        ++r.d.failedRequests;
        if (r.row.outcome != Outcome::Flag) {
            ++r.d.failedInRun;
            r.d.lastFailedRequest = r.row.name;
        }
    }
    return r.d.lastIo;
}

// A buffer shorter than the data phase would be overrun by the transfer: refuse before sending.
bool Fits(Device& d, Cmd cmd, std::size_t have, std::uint32_t need) {
    if (have >= need) {
        return true;
    }
    d.out->Printf(
        "\n%s: buffer of %u bytes is shorter than the %u bytes of the transfer; request not sent.\n",
        Row(cmd).name, static_cast<unsigned>(have), static_cast<unsigned>(need));
    d.lastIo = {false, 0, 0};
    return false;
}

// The same for a row with a fixed length: the buffer must hold the whole data phase.
bool FitsRow(Device& d, Cmd cmd, std::size_t have) {
    return Fits(d, cmd, have, Row(cmd).length);
}

// The same for a run of n sectors.
bool FitsRun(Device& d, Cmd cmd, std::size_t have, std::uint16_t n) {
    return Fits(d, cmd, have, SectorRunLength(Row(cmd), n, d.sectorSize));
}

// Sends the request and judges it as its row's outcome says. A ReportAndDump row dumps
// `dumpLength` reply bytes after a success when the caller asked for a dump. The byte rows judge
// their own record (TurnOnISP, TurnOnISP2, PHYEraseWithReturn).
RequestOutcome Complete(Request& r, std::optional<std::size_t> dumpLength = std::nullopt) {
    Send(r);
    const RequestOutcome outcome = Judge(r);
    switch (r.row.outcome) {
        case Outcome::Flag:
            return outcome;
        case Outcome::Report:
        case Outcome::ReportAndDump:
            ReportIoResult(*r.d.out, r.d.lastIo, r.record);
            break;
        case Outcome::Silent:
        case Outcome::Byte:
        case Outcome::Boolean:
            break;
    }
    if (outcome && dumpLength && r.row.outcome == Outcome::ReportAndDump) {
        HexDump(*r.d.out, r.data, *dumpLength);
    }
    return outcome;
}

std::optional<std::size_t> DumpIf(bool dump, std::size_t length) {
    return dump ? std::optional<std::size_t>(length) : std::nullopt;
}

void PutAddress(std::uint8_t* cdb, std::uint32_t addr) {
    PutBe32(cdb + 2, addr);
}

const std::array<std::uint8_t, 2>& WriteKey(const Device& d) {
    const DeviceSettings& s = SettingsOf(d);
    return d.bMaker07 ? s.writeKeyMaker07 : s.writeKeyOther;
}

}  // namespace

RequestOutcome Inquiry(Device& d) {
    Request r = Begin(d, Cmd::Inquiry, nullptr);
    return Complete(r);
}

RequestOutcome TestUnitReady(Device& d) {
    Request r = Begin(d, Cmd::TestUnitReady, nullptr);
    return Complete(r);
}

RequestOutcome ReadCapacity(Device& d) {
    Request r = Begin(d, Cmd::ReadCapacity, nullptr);
    return Complete(r);
}

RequestOutcome ReadLBASectors(Device& d, std::uint32_t lba, std::uint16_t n, Bytes buf) {
    if (!FitsRun(d, Cmd::ReadLBASectors, buf.size(), n)) {
        return RequestOutcome::NotSent();
    }
    d.out->Printf("Read %3d sectors at %x.\n", n, lba);
    Request r = BeginRun(d, Cmd::ReadLBASectors, n, buf.data());
    PutAddress(r.cdb, lba);
    r.cdb[8] = static_cast<std::uint8_t>(n);
    return Complete(r);
}

RequestOutcome ReadXdata(Device& d, std::uint32_t addr, Bytes buf, std::uint16_t dumpLength, bool dump) {
    if (!FitsRow(d, Cmd::ReadXdata, buf.size())) {
        return RequestOutcome::NotSent();
    }
    Request r = Begin(d, Cmd::ReadXdata, buf.data());
    PutBe16(r.cdb + 3, static_cast<std::uint16_t>(addr));
    r.cdb[6] = static_cast<std::uint8_t>(addr >> 16);
    // The caller's length only bounds the dump: one page is always read.
    return Complete(r, DumpIf(dump, std::min<std::size_t>(dumpLength, r.length)));
}

RequestOutcome WriteXdata(Device& d, std::uint16_t addr, std::uint16_t count, ConstBytes buf) {
    if (!FitsRow(d, Cmd::WriteXdata, buf.size())) {
        return RequestOutcome::NotSent();
    }
    Request r = Begin(d, Cmd::WriteXdata, const_cast<std::uint8_t*>(buf.data()));
    PutBe16(r.cdb + 3, addr);
    r.cdb[5] = buf[0];
    PutBe16(r.cdb + 7, count);
    return Complete(r);
}

RequestOutcome ReadSpace2(Device& d, std::uint32_t addr, Bytes buf, bool dump) {
    if (!FitsRow(d, Cmd::ReadSpace2, buf.size())) {
        return RequestOutcome::NotSent();
    }
    Request r = Begin(d, Cmd::ReadSpace2, buf.data());
    PutBe16(r.cdb + 3, static_cast<std::uint16_t>(addr));
    r.cdb[6] = static_cast<std::uint8_t>(addr >> 16);
    return Complete(r, DumpIf(dump, r.length));
}

RequestOutcome ReadCodeMemory(Device& d, std::uint16_t addr, Bytes buf, bool dump) {
    if (!FitsRow(d, Cmd::ReadCodeMemory, buf.size())) {
        return RequestOutcome::NotSent();
    }
    Request r = Begin(d, Cmd::ReadCodeMemory, buf.data());
    PutBe16(r.cdb + 3, addr);
    return Complete(r, DumpIf(dump, r.length));
}

RequestOutcome WriteFIFO(Device& d, std::uint16_t addr, std::uint16_t length, ConstBytes buf) {
    if (!FitsRow(d, Cmd::WriteFIFO, buf.size())) {
        return RequestOutcome::NotSent();
    }
    Request r = Begin(d, Cmd::WriteFIFO, const_cast<std::uint8_t*>(buf.data()));
    PutBe16(r.cdb + 3, addr);
    r.cdb[5] = static_cast<std::uint8_t>(length);
    PutBe16(r.cdb + 7, length);
    return Complete(r);
}

RequestOutcome SetXdata3HighNibble(Device& d, std::uint8_t high, Bytes scratch) {
    if (!ReadXdata(d, xdata::kHighNibbleByte, scratch, 0, false)) {
        return RequestOutcome::NotSent();
    }
    scratch[0] = static_cast<std::uint8_t>((scratch[0] & 0x0F) | high);
    return WriteXdata(d, xdata::kHighNibbleByte, 1, scratch);
}

namespace {
// TurnOnISP and TurnOnISP2 print their own line when the drive refuses; the reply byte is the
// switch's status.
RequestOutcome IspSwitch(Device& d, Cmd cmd, const char* failure) {
    Request r = Begin(d, cmd, nullptr);
    Send(r);
    const RequestOutcome outcome = Judge(r);
    if (outcome.kind() == RequestOutcome::Kind::CheckCondition) {
        d.out->Write(failure);
    }
    return outcome;
}
}  // namespace

RequestOutcome TurnOnISP(Device& d) {
    return IspSwitch(d, Cmd::TurnOnISP, "\nTurnOnISP FALSE");
}

RequestOutcome TurnOnISP2(Device& d) {
    return IspSwitch(d, Cmd::TurnOnISP2, "\nTurnOnISP2 FALSE");
}

RequestOutcome ISPControl(Device& d, std::uint8_t f, std::uint8_t p) {
    Request r = Begin(d, Cmd::ISPControl, nullptr);
    r.cdb[2] = f;
    r.cdb[3] = p;
    const RequestOutcome outcome = Complete(r);
    // The one line of a silent row: TurnOffISP refused by the controller.
    if (f == 0x01 && outcome.kind() == RequestOutcome::Kind::CheckCondition) {
        d.out->Write("\nTurnOffISP FALSE");
    }
    return outcome;
}

RequestOutcome CheckBlock(Device& d, std::uint8_t chip, std::uint8_t zone, std::uint8_t mode) {
    Request r = Begin(d, Cmd::CheckBlock, nullptr);
    r.cdb[3] = chip;
    r.cdb[4] = zone;
    r.cdb[5] = mode;
    return Complete(r);
}

RequestOutcome SetHideAutoRun(Device& d, Bytes buf) {
    if (!FitsRow(d, Cmd::SetHideAutoRun, buf.size())) {
        return RequestOutcome::NotSent();
    }
    Request r = Begin(d, Cmd::SetHideAutoRun, buf.data());
    r.cdb[2] = buf[0];
    return Complete(r);
}

RequestOutcome SetWriteProtect(Device& d, Bytes buf) {
    if (!Fits(d, Cmd::SetWriteProtect, buf.size(), 1)) {  // no data phase; the value is buf[0]
        return RequestOutcome::NotSent();
    }
    Request r = Begin(d, Cmd::SetWriteProtect, buf.data());
    r.cdb[7] = buf[0];
    return Complete(r);
}

RequestOutcome GetPortStatus(Device& d, Bytes buf) {
    if (!FitsRow(d, Cmd::GetPortStatus, buf.size())) {
        return RequestOutcome::NotSent();
    }
    Request r = Begin(d, Cmd::GetPortStatus, buf.data());
    return Complete(r);
}

RequestOutcome ReportStatus(Device& d, Bytes buf) {
    if (!FitsRow(d, Cmd::ReportStatus, buf.size())) {
        return RequestOutcome::NotSent();
    }
    Request r = Begin(d, Cmd::ReportStatus, buf.data());
    return Complete(r);
}

RequestOutcome Login(Device& d, Bytes buf) {
    if (!Fits(d, Cmd::Login, buf.size(), 9)) {  // no data phase; CDB bytes 7 and 8 come from buf
        return RequestOutcome::NotSent();
    }
    Request r = Begin(d, Cmd::Login, buf.data());
    r.cdb[7] = buf[7];
    r.cdb[8] = buf[8];
    return Complete(r);
}

RequestOutcome GetChipID(Device& d, std::uint8_t cs, std::uint8_t p3, std::uint8_t chip) {
    Request r = Begin(d, Cmd::GetChipID, nullptr);
    r.cdb[1] = d.bFW_Version == 1 ? 0x18 : 0x10;
    r.cdb[2] = cs;
    r.cdb[3] = p3;
    r.cdb[4] = chip;
    return Complete(r);
}

RequestOutcome DualDetect(Device& d, std::uint8_t m) {
    Request r = Begin(d, Cmd::DualDetect, nullptr);
    r.cdb[2] = m;
    return Complete(r);
}

RequestOutcome GetPhyInquiry(Device& d, std::uint32_t addr, Bytes buf) {
    if (!FitsRow(d, Cmd::GetPhyInquiry, buf.size())) {
        return RequestOutcome::NotSent();
    }
    Request r = Begin(d, Cmd::GetPhyInquiry, buf.data());
    PutAddress(r.cdb, addr);
    return Complete(r);
}

RequestOutcome ReadPHYSectors(Device& d, std::uint32_t addr, std::uint16_t n, Bytes buf, bool dump) {
    if (!FitsRun(d, Cmd::ReadPHYSectors, buf.size(), n)) {
        return RequestOutcome::NotSent();
    }
    Request r = BeginRun(d, Cmd::ReadPHYSectors, n, buf.data());
    PutAddress(r.cdb, addr);
    r.cdb[1] = (addr >> 24) == 0xFE ? 0xFE : 0x00;
    r.cdb[8] = static_cast<std::uint8_t>(n);
    return Complete(r, DumpIf(dump, r.length));
}

RequestOutcome WritePHYSectors(Device& d, std::uint32_t addr, std::uint16_t n, ConstBytes buf) {
    if (!FitsRun(d, Cmd::WritePHYSectors, buf.size(), n)) {
        return RequestOutcome::NotSent();
    }
    Request r = BeginRun(d, Cmd::WritePHYSectors, n, const_cast<std::uint8_t*>(buf.data()));
    const auto& key = WriteKey(d);
    r.cdb[1] = key[0];
    PutAddress(r.cdb, addr);
    r.cdb[8] = static_cast<std::uint8_t>(n);
    r.cdb[9] = key[1];
    return Complete(r);
}

RequestOutcome ReadRedundant(Device& d, std::uint32_t addr, Bytes buf, bool dump) {
    if (!FitsRow(d, Cmd::ReadRedundant, buf.size())) {
        return RequestOutcome::NotSent();
    }
    Request r = Begin(d, Cmd::ReadRedundant, buf.data());
    PutAddress(r.cdb, addr);
    return Complete(r, DumpIf(dump, r.length));
}

RequestOutcome MarkBadBlock(Device& d, std::uint32_t addr, std::uint16_t n) {
    Request r = Begin(d, Cmd::MarkBadBlock, nullptr);
    PutAddress(r.cdb, addr);
    r.cdb[8] = static_cast<std::uint8_t>(n);
    return Complete(r);
}

RequestOutcome PHYEraseWithReturn(Device& d, std::uint32_t addr) {
    Request r = Begin(d, Cmd::PHYEraseWithReturn, nullptr);
    PutAddress(r.cdb, addr);
    Send(r);
    return Judge(r);  // the reply byte is the device's erase status
}

RequestOutcome VendorWriteTest(Device& d, std::uint8_t op, std::uint32_t addr, std::uint16_t n,
                               ConstBytes buf) {
    if (!FitsRun(d, Cmd::VendorWriteTest, buf.size(), n)) {
        return RequestOutcome::NotSent();
    }
    Request r = BeginRun(d, Cmd::VendorWriteTest, n, const_cast<std::uint8_t*>(buf.data()));
    r.cdb[0] = op;
    if (d.bMaker07) {
        const auto& key = WriteKey(d);
        r.cdb[1] = key[0];
        r.cdb[9] = key[1];
    }
    PutAddress(r.cdb, addr);
    r.cdb[8] = static_cast<std::uint8_t>(n);
    return Complete(r);
}

RequestOutcome NOR_RID(Device& d, Bytes buf, bool dump) {
    if (!FitsRow(d, Cmd::NOR_RID, buf.size())) {
        return RequestOutcome::NotSent();
    }
    Request r = Begin(d, Cmd::NOR_RID, buf.data());
    return Complete(r, DumpIf(dump, r.length));
}

RequestOutcome NOR_Erase(Device& d) {
    Request r = Begin(d, Cmd::NOR_Erase, nullptr);
    return Complete(r);
}

RequestOutcome NOR_Write(Device& d, std::uint16_t addr, ConstBytes buf) {
    if (!FitsRow(d, Cmd::NOR_Write, buf.size())) {
        return RequestOutcome::NotSent();
    }
    Request r = Begin(d, Cmd::NOR_Write, const_cast<std::uint8_t*>(buf.data()));
    PutBe16(r.cdb + 3, addr);
    return Complete(r);
}

RequestOutcome LTTCommand(Device& d, std::uint8_t code, std::uint16_t length, Bytes buf) {
    // The buffer also gives CDB bytes 7 and 8, whatever the length.
    if (!Fits(d, Cmd::LTTCommand, buf.size(), length < 9 ? 9 : length)) {
        return RequestOutcome::NotSent();
    }
    Request r = BeginRequest(d, Row(Cmd::LTTCommand), length, buf.data());
    r.cdb[1] = code;
    r.cdb[7] = buf[7];
    r.cdb[8] = buf[8];
    return Complete(r);
}

namespace {
RequestOutcome CardTransfer(Device& d, Cmd cmd, std::uint32_t lba, std::uint16_t n, std::uint8_t unit,
                            std::uint8_t* data, std::size_t size) {
    if (!FitsRun(d, cmd, size, n)) {
        return RequestOutcome::NotSent();
    }
    Request r = BeginRun(d, cmd, n, data);
    PutAddress(r.cdb, lba);
    r.cdb[8] = static_cast<std::uint8_t>(n);
    r.cdb[9] = unit;
    return Complete(r);
}
}  // namespace

RequestOutcome SDRead(Device& d, std::uint32_t lba, std::uint16_t n, std::uint8_t unit, Bytes buf) {
    return CardTransfer(d, Cmd::SDRead, lba, n, unit, buf.data(), buf.size());
}

RequestOutcome SDWrite(Device& d, std::uint32_t lba, std::uint16_t n, std::uint8_t unit, ConstBytes buf) {
    return CardTransfer(d, Cmd::SDWrite, lba, n, unit, const_cast<std::uint8_t*>(buf.data()), buf.size());
}

}  // namespace devcmd
