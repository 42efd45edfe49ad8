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

bool Succeeded(const Request& r) {
    return r.d.lastIo.ok && r.record[2] == 0;
}

platform::IoResult Send(Request& r) {
    if (r.d.volume == nullptr) {
        r.d.lastIo = {false, 0, 6};  // no handle: the platform's "invalid handle"
    } else {
        r.d.lastIo = Transmit(*r.d.volume, r.kind, r.record, r.kind == RecordKind::Direct ? r.data : nullptr);
    }
    if (!Succeeded(r)) {
        ++r.d.failedRequests;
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
bool Complete(Request& r, std::optional<std::size_t> dumpLength = std::nullopt) {
    Send(r);
    switch (r.row.outcome) {
        case Outcome::Flag:
            return r.d.lastIo.ok;
        case Outcome::Report:
        case Outcome::ReportAndDump:
            ReportIoResult(*r.d.out, r.d.lastIo, r.record);
            break;
        case Outcome::Silent:
        case Outcome::Byte:
        case Outcome::Boolean:
            break;
    }
    const bool ok = Succeeded(r);
    if (ok && dumpLength && r.row.outcome == Outcome::ReportAndDump) {
        HexDump(*r.d.out, r.data, *dumpLength);
    }
    return ok;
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

bool Inquiry(Device& d) {
    Request r = Begin(d, Cmd::Inquiry, nullptr);
    return Complete(r);
}

bool TestUnitReady(Device& d) {
    Request r = Begin(d, Cmd::TestUnitReady, nullptr);
    return Complete(r);
}

bool ReadCapacity(Device& d) {
    Request r = Begin(d, Cmd::ReadCapacity, nullptr);
    return Complete(r);
}

bool ReadLBASectors(Device& d, std::uint32_t lba, std::uint16_t n, Bytes buf) {
    if (!FitsRun(d, Cmd::ReadLBASectors, buf.size(), n)) {
        return false;
    }
    d.out->Printf("Read %3d sectors at %x.\n", n, lba);
    Request r = BeginRun(d, Cmd::ReadLBASectors, n, buf.data());
    PutAddress(r.cdb, lba);
    r.cdb[8] = static_cast<std::uint8_t>(n);
    return Complete(r);
}

bool ReadXdata(Device& d, std::uint32_t addr, Bytes buf, std::uint16_t dumpLength, bool dump) {
    if (!FitsRow(d, Cmd::ReadXdata, buf.size())) {
        return false;
    }
    Request r = Begin(d, Cmd::ReadXdata, buf.data());
    PutBe16(r.cdb + 3, static_cast<std::uint16_t>(addr));
    r.cdb[6] = static_cast<std::uint8_t>(addr >> 16);
    // The caller's length only bounds the dump: one page is always read.
    return Complete(r, DumpIf(dump, std::min<std::size_t>(dumpLength, r.length)));
}

bool WriteXdata(Device& d, std::uint16_t addr, std::uint16_t count, ConstBytes buf) {
    if (!FitsRow(d, Cmd::WriteXdata, buf.size())) {
        return false;
    }
    Request r = Begin(d, Cmd::WriteXdata, const_cast<std::uint8_t*>(buf.data()));
    PutBe16(r.cdb + 3, addr);
    r.cdb[5] = buf[0];
    PutBe16(r.cdb + 7, count);
    return Complete(r);
}

bool ReadSpace2(Device& d, std::uint32_t addr, Bytes buf, bool dump) {
    if (!FitsRow(d, Cmd::ReadSpace2, buf.size())) {
        return false;
    }
    Request r = Begin(d, Cmd::ReadSpace2, buf.data());
    PutBe16(r.cdb + 3, static_cast<std::uint16_t>(addr));
    r.cdb[6] = static_cast<std::uint8_t>(addr >> 16);
    return Complete(r, DumpIf(dump, r.length));
}

bool ReadCodeMemory(Device& d, std::uint16_t addr, Bytes buf, bool dump) {
    if (!FitsRow(d, Cmd::ReadCodeMemory, buf.size())) {
        return false;
    }
    Request r = Begin(d, Cmd::ReadCodeMemory, buf.data());
    PutBe16(r.cdb + 3, addr);
    return Complete(r, DumpIf(dump, r.length));
}

bool WriteFIFO(Device& d, std::uint16_t addr, std::uint16_t length, ConstBytes buf) {
    if (!FitsRow(d, Cmd::WriteFIFO, buf.size())) {
        return false;
    }
    Request r = Begin(d, Cmd::WriteFIFO, const_cast<std::uint8_t*>(buf.data()));
    PutBe16(r.cdb + 3, addr);
    r.cdb[5] = static_cast<std::uint8_t>(length);
    PutBe16(r.cdb + 7, length);
    return Complete(r);
}

bool SetXdata3HighNibble(Device& d, std::uint8_t high, Bytes scratch) {
    if (!ReadXdata(d, xdata::kHighNibbleByte, scratch, 0, false)) {
        return false;
    }
    scratch[0] = static_cast<std::uint8_t>((scratch[0] & 0x0F) | high);
    return WriteXdata(d, xdata::kHighNibbleByte, 1, scratch);
}

namespace {
// TurnOnISP and TurnOnISP2 judge their own record: a SCSI failure prints its line.
std::uint8_t IspSwitch(Device& d, Cmd cmd, const char* failure) {
    Request r = Begin(d, cmd, nullptr);
    Send(r);
    if (!d.lastIo.ok) {
        return 1;
    }
    if (r.record[2] != 0) {
        d.out->Write(failure);
        return 1;
    }
    return r.data[0];
}
}  // namespace

std::uint8_t TurnOnISP(Device& d) {
    return IspSwitch(d, Cmd::TurnOnISP, "\nTurnOnISP FALSE");
}

std::uint8_t TurnOnISP2(Device& d) {
    return IspSwitch(d, Cmd::TurnOnISP2, "\nTurnOnISP2 FALSE");
}

bool ISPControl(Device& d, std::uint8_t f, std::uint8_t p) {
    Request r = Begin(d, Cmd::ISPControl, nullptr);
    r.cdb[2] = f;
    r.cdb[3] = p;
    const bool ok = Complete(r);
    // The one line of a silent row: TurnOffISP refused by the controller.
    if (f == 0x01 && d.lastIo.ok && r.record[2] != 0) {
        d.out->Write("\nTurnOffISP FALSE");
    }
    return ok;
}

bool CheckBlock(Device& d, std::uint8_t chip, std::uint8_t zone, std::uint8_t mode) {
    Request r = Begin(d, Cmd::CheckBlock, nullptr);
    r.cdb[3] = chip;
    r.cdb[4] = zone;
    r.cdb[5] = mode;
    return Complete(r);
}

bool SetHideAutoRun(Device& d, Bytes buf) {
    if (!FitsRow(d, Cmd::SetHideAutoRun, buf.size())) {
        return false;
    }
    Request r = Begin(d, Cmd::SetHideAutoRun, buf.data());
    r.cdb[2] = buf[0];
    return Complete(r);
}

bool SetWriteProtect(Device& d, Bytes buf) {
    if (!Fits(d, Cmd::SetWriteProtect, buf.size(), 1)) {  // no data phase; the value is buf[0]
        return false;
    }
    Request r = Begin(d, Cmd::SetWriteProtect, buf.data());
    r.cdb[7] = buf[0];
    return Complete(r);
}

bool GetPortStatus(Device& d, Bytes buf) {
    if (!FitsRow(d, Cmd::GetPortStatus, buf.size())) {
        return false;
    }
    Request r = Begin(d, Cmd::GetPortStatus, buf.data());
    return Complete(r);
}

bool ReportStatus(Device& d, Bytes buf) {
    if (!FitsRow(d, Cmd::ReportStatus, buf.size())) {
        return false;
    }
    Request r = Begin(d, Cmd::ReportStatus, buf.data());
    return Complete(r);
}

bool Login(Device& d, Bytes buf) {
    if (!Fits(d, Cmd::Login, buf.size(), 9)) {  // no data phase; CDB bytes 7 and 8 come from buf
        return false;
    }
    Request r = Begin(d, Cmd::Login, buf.data());
    r.cdb[7] = buf[7];
    r.cdb[8] = buf[8];
    return Complete(r);
}

bool GetChipID(Device& d, std::uint8_t cs, std::uint8_t p3, std::uint8_t chip) {
    Request r = Begin(d, Cmd::GetChipID, nullptr);
    r.cdb[1] = d.bFW_Version == 1 ? 0x18 : 0x10;
    r.cdb[2] = cs;
    r.cdb[3] = p3;
    r.cdb[4] = chip;
    return Complete(r);
}

bool DualDetect(Device& d, std::uint8_t m) {
    Request r = Begin(d, Cmd::DualDetect, nullptr);
    r.cdb[2] = m;
    return Complete(r);
}

bool GetPhyInquiry(Device& d, std::uint32_t addr, Bytes buf) {
    if (!FitsRow(d, Cmd::GetPhyInquiry, buf.size())) {
        return false;
    }
    Request r = Begin(d, Cmd::GetPhyInquiry, buf.data());
    PutAddress(r.cdb, addr);
    return Complete(r);
}

bool ReadPHYSectors(Device& d, std::uint32_t addr, std::uint16_t n, Bytes buf, bool dump) {
    if (!FitsRun(d, Cmd::ReadPHYSectors, buf.size(), n)) {
        return false;
    }
    Request r = BeginRun(d, Cmd::ReadPHYSectors, n, buf.data());
    PutAddress(r.cdb, addr);
    r.cdb[1] = (addr >> 24) == 0xFE ? 0xFE : 0x00;
    r.cdb[8] = static_cast<std::uint8_t>(n);
    return Complete(r, DumpIf(dump, r.length));
}

bool WritePHYSectors(Device& d, std::uint32_t addr, std::uint16_t n, ConstBytes buf) {
    if (!FitsRun(d, Cmd::WritePHYSectors, buf.size(), n)) {
        return false;
    }
    Request r = BeginRun(d, Cmd::WritePHYSectors, n, const_cast<std::uint8_t*>(buf.data()));
    const auto& key = WriteKey(d);
    r.cdb[1] = key[0];
    PutAddress(r.cdb, addr);
    r.cdb[8] = static_cast<std::uint8_t>(n);
    r.cdb[9] = key[1];
    return Complete(r);
}

bool ReadRedundant(Device& d, std::uint32_t addr, Bytes buf, bool dump) {
    if (!FitsRow(d, Cmd::ReadRedundant, buf.size())) {
        return false;
    }
    Request r = Begin(d, Cmd::ReadRedundant, buf.data());
    PutAddress(r.cdb, addr);
    return Complete(r, DumpIf(dump, r.length));
}

bool MarkBadBlock(Device& d, std::uint32_t addr, std::uint16_t n) {
    Request r = Begin(d, Cmd::MarkBadBlock, nullptr);
    PutAddress(r.cdb, addr);
    r.cdb[8] = static_cast<std::uint8_t>(n);
    return Complete(r);
}

std::uint8_t PHYEraseWithReturn(Device& d, std::uint32_t addr) {
    Request r = Begin(d, Cmd::PHYEraseWithReturn, nullptr);
    PutAddress(r.cdb, addr);
    Send(r);
    return r.data[0];  // the device's erase status; the SCSI status is not examined
}

bool VendorWriteTest(Device& d, std::uint8_t op, std::uint32_t addr, std::uint16_t n, ConstBytes buf) {
    if (!FitsRun(d, Cmd::VendorWriteTest, buf.size(), n)) {
        return false;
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

bool NOR_RID(Device& d, Bytes buf, bool dump) {
    if (!FitsRow(d, Cmd::NOR_RID, buf.size())) {
        return false;
    }
    Request r = Begin(d, Cmd::NOR_RID, buf.data());
    return Complete(r, DumpIf(dump, r.length));
}

bool NOR_Erase(Device& d) {
    Request r = Begin(d, Cmd::NOR_Erase, nullptr);
    return Complete(r);
}

bool NOR_Write(Device& d, std::uint16_t addr, ConstBytes buf) {
    if (!FitsRow(d, Cmd::NOR_Write, buf.size())) {
        return false;
    }
    Request r = Begin(d, Cmd::NOR_Write, const_cast<std::uint8_t*>(buf.data()));
    PutBe16(r.cdb + 3, addr);
    return Complete(r);
}

bool LTTCommand(Device& d, std::uint8_t code, std::uint16_t length, Bytes buf) {
    // The buffer also gives CDB bytes 7 and 8, whatever the length.
    if (!Fits(d, Cmd::LTTCommand, buf.size(), length < 9 ? 9 : length)) {
        return false;
    }
    Request r = BeginRequest(d, Row(Cmd::LTTCommand), length, buf.data());
    r.cdb[1] = code;
    r.cdb[7] = buf[7];
    r.cdb[8] = buf[8];
    return Complete(r);
}

namespace {
bool CardTransfer(Device& d, Cmd cmd, std::uint32_t lba, std::uint16_t n, std::uint8_t unit,
                  std::uint8_t* data, std::size_t size) {
    if (!FitsRun(d, cmd, size, n)) {
        return false;
    }
    Request r = BeginRun(d, cmd, n, data);
    PutAddress(r.cdb, lba);
    r.cdb[8] = static_cast<std::uint8_t>(n);
    r.cdb[9] = unit;
    return Complete(r);
}
}  // namespace

bool SDRead(Device& d, std::uint32_t lba, std::uint16_t n, std::uint8_t unit, Bytes buf) {
    return CardTransfer(d, Cmd::SDRead, lba, n, unit, buf.data(), buf.size());
}

bool SDWrite(Device& d, std::uint32_t lba, std::uint16_t n, std::uint8_t unit, ConstBytes buf) {
    return CardTransfer(d, Cmd::SDWrite, lba, n, unit, const_cast<std::uint8_t*>(buf.data()), buf.size());
}

}  // namespace devcmd
