#include "devcmd/commands.h"

#include <cstring>

#include "devcmd/byte_order.h"
#include "devcmd/command_table.h"
#include "devcmd/diagnostics.h"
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

// Steps 1-3 of sending: clear the record, fill the header, copy the fixed CDB bytes.
Request Begin(Device& d, Cmd cmd, std::uint32_t length, std::uint8_t* buffer) {
    const CommandRow& row = Row(cmd);
    const bool buffered = row.record == RecordChoice::Buffered;
    PassThroughHeader* h;
    std::uint8_t* record;
    if (buffered) {
        std::memset(&d.buffered, 0, sizeof d.buffered);
        h = &d.buffered.header;
        record = reinterpret_cast<std::uint8_t*>(&d.buffered);
        h->DataBuffer = kDataBufferOffset;
    } else {
        std::memset(&d.direct, 0, sizeof d.direct);
        h = &d.direct.header;
        record = reinterpret_cast<std::uint8_t*>(&d.direct);
        // The 32-bit address field carries the buffer on a 32-bit host; a 64-bit provider takes
        // the buffer from beside the record.
        if constexpr (sizeof(void*) == 4) {
            h->DataBuffer = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(buffer));
        }
    }
    h->Length = kHeaderLength;
    h->TargetId = kTargetId;
    h->CdbLength = row.cdbLength;
    h->SenseInfoLength = row.sense;
    h->DataIn = row.dataIn ? 1 : 0;
    h->DataTransferLength = length;
    h->TimeOutValue = row.timeout;
    h->SenseInfoOffset = kSenseInfoOffset;
    std::memcpy(h->Cdb, row.cdb, row.cdbLength);
    return {d,
            row,
            length,
            record,
            h->Cdb,
            buffered ? d.buffered.Data : buffer,
            buffered ? RecordKind::Buffered : RecordKind::Direct};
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

// Report rows: print a platform error or a non-zero SCSI status.
bool Report(Request& r) {
    Send(r);
    ReportIoResult(*r.d.out, r.d.lastIo, r.record);
    return Succeeded(r);
}

bool ReportAndDump(Request& r, bool dump, std::size_t dumpLength) {
    const bool ok = Report(r);
    if (ok && dump) {
        HexDump(*r.d.out, r.data, dumpLength);
    }
    return ok;
}

bool Silent(Request& r) {
    Send(r);
    return Succeeded(r);
}

void PutAddress(std::uint8_t* cdb, std::uint32_t addr) {
    PutBe32(cdb + 2, addr);
}

const std::array<std::uint8_t, 2>& WriteKey(const Device& d) {
    const DeviceSettings& s = d.settings != nullptr ? *d.settings : CurrentDeviceSettings();
    return d.bMaker07 ? s.writeKeyMaker07 : s.writeKeyOther;
}

std::uint32_t SectorBytes(const Device& d, std::uint16_t n) {
    return static_cast<std::uint32_t>(n) * d.sectorSize;
}

}  // namespace

bool Inquiry(Device& d) {
    Request r = Begin(d, Cmd::Inquiry, 80, nullptr);
    return Silent(r);
}

bool TestUnitReady(Device& d) {
    Request r = Begin(d, Cmd::TestUnitReady, 0, nullptr);
    return Send(r).ok;
}

bool ReadCapacity(Device& d) {
    Request r = Begin(d, Cmd::ReadCapacity, 80, nullptr);
    return Silent(r);
}

bool ReadLBASectors(Device& d, std::uint32_t lba, std::uint16_t n, Bytes buf) {
    const std::uint32_t length = SectorBytes(d, n);
    if (!Fits(d, Cmd::ReadLBASectors, buf.size(), length)) {
        return false;
    }
    d.out->Printf("Read %3d sectors at %x.\n", n, lba);
    Request r = Begin(d, Cmd::ReadLBASectors, length, buf.data());
    PutAddress(r.cdb, lba);
    r.cdb[8] = static_cast<std::uint8_t>(n);
    return Report(r);
}

bool ReadXdata(Device& d, std::uint32_t addr, Bytes buf, std::uint16_t dumpLength, bool dump) {
    if (!Fits(d, Cmd::ReadXdata, buf.size(), 512)) {
        return false;
    }
    Request r = Begin(d, Cmd::ReadXdata, 512, buf.data());
    PutBe16(r.cdb + 3, static_cast<std::uint16_t>(addr));
    r.cdb[6] = static_cast<std::uint8_t>(addr >> 16);
    return ReportAndDump(r, dump, dumpLength < 512 ? dumpLength : 512);
}

bool WriteXdata(Device& d, std::uint16_t addr, std::uint16_t count, ConstBytes buf) {
    if (!Fits(d, Cmd::WriteXdata, buf.size(), 512)) {
        return false;
    }
    Request r = Begin(d, Cmd::WriteXdata, 512, const_cast<std::uint8_t*>(buf.data()));
    PutBe16(r.cdb + 3, addr);
    r.cdb[5] = buf[0];
    PutBe16(r.cdb + 7, count);
    return Report(r);
}

bool ReadSpace2(Device& d, std::uint32_t addr, Bytes buf, bool dump) {
    if (!Fits(d, Cmd::ReadSpace2, buf.size(), 512)) {
        return false;
    }
    Request r = Begin(d, Cmd::ReadSpace2, 512, buf.data());
    PutBe16(r.cdb + 3, static_cast<std::uint16_t>(addr));
    r.cdb[6] = static_cast<std::uint8_t>(addr >> 16);
    return ReportAndDump(r, dump, 512);
}

bool ReadCodeMemory(Device& d, std::uint16_t addr, Bytes buf, bool dump) {
    if (!Fits(d, Cmd::ReadCodeMemory, buf.size(), 512)) {
        return false;
    }
    Request r = Begin(d, Cmd::ReadCodeMemory, 512, buf.data());
    PutBe16(r.cdb + 3, addr);
    return ReportAndDump(r, dump, 512);
}

bool WriteFIFO(Device& d, std::uint16_t addr, std::uint16_t length, ConstBytes buf) {
    if (!Fits(d, Cmd::WriteFIFO, buf.size(), 512)) {
        return false;
    }
    Request r = Begin(d, Cmd::WriteFIFO, 512, const_cast<std::uint8_t*>(buf.data()));
    PutBe16(r.cdb + 3, addr);
    r.cdb[5] = static_cast<std::uint8_t>(length);
    PutBe16(r.cdb + 7, length);
    return Report(r);
}

bool SetXdata3HighNibble(Device& d, std::uint8_t high, Bytes scratch) {
    if (!ReadXdata(d, 0x0003, scratch, 0, false)) {
        return false;
    }
    scratch[0] = static_cast<std::uint8_t>((scratch[0] & 0x0F) | high);
    return WriteXdata(d, 0x0003, 1, scratch);
}

namespace {
// TurnOnISP and TurnOnISP2 judge their own record: a SCSI failure prints its line.
std::uint8_t IspSwitch(Device& d, Cmd cmd, const char* failure) {
    Request r = Begin(d, cmd, 1, nullptr);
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
    Request r = Begin(d, Cmd::ISPControl, 0, nullptr);
    r.cdb[2] = f;
    r.cdb[3] = p;
    Send(r);
    if (f == 0x01 && d.lastIo.ok && r.record[2] != 0) {
        d.out->Write("\nTurnOffISP FALSE");
    }
    return Succeeded(r);
}

bool CheckBlock(Device& d, std::uint8_t chip, std::uint8_t zone, std::uint8_t mode) {
    Request r = Begin(d, Cmd::CheckBlock, 0, nullptr);
    r.cdb[3] = chip;
    r.cdb[4] = zone;
    r.cdb[5] = mode;
    return Silent(r);
}

bool SetHideAutoRun(Device& d, Bytes buf) {
    if (!Fits(d, Cmd::SetHideAutoRun, buf.size(), 2)) {
        return false;
    }
    Request r = Begin(d, Cmd::SetHideAutoRun, 2, buf.data());
    r.cdb[2] = buf[0];
    return Silent(r);
}

bool SetWriteProtect(Device& d, Bytes buf) {
    if (!Fits(d, Cmd::SetWriteProtect, buf.size(), 1)) {
        return false;
    }
    Request r = Begin(d, Cmd::SetWriteProtect, 0, buf.data());
    r.cdb[7] = buf[0];
    return Silent(r);
}

bool GetPortStatus(Device& d, Bytes buf) {
    if (!Fits(d, Cmd::GetPortStatus, buf.size(), 34)) {
        return false;
    }
    Request r = Begin(d, Cmd::GetPortStatus, 34, buf.data());
    return Silent(r);
}

bool ReportStatus(Device& d, Bytes buf) {
    if (!Fits(d, Cmd::ReportStatus, buf.size(), 1)) {
        return false;
    }
    Request r = Begin(d, Cmd::ReportStatus, 1, buf.data());
    return Silent(r);
}

bool Login(Device& d, Bytes buf) {
    if (!Fits(d, Cmd::Login, buf.size(), 9)) {
        return false;
    }
    Request r = Begin(d, Cmd::Login, 0, buf.data());
    r.cdb[7] = buf[7];
    r.cdb[8] = buf[8];
    return Silent(r);
}

bool GetChipID(Device& d, std::uint8_t cs, std::uint8_t p3, std::uint8_t chip) {
    Request r = Begin(d, Cmd::GetChipID, 8, nullptr);
    r.cdb[1] = d.bFW_Version == 1 ? 0x18 : 0x10;
    r.cdb[2] = cs;
    r.cdb[3] = p3;
    r.cdb[4] = chip;
    return Silent(r);
}

bool DualDetect(Device& d, std::uint8_t m) {
    Request r = Begin(d, Cmd::DualDetect, 0, nullptr);
    r.cdb[2] = m;
    return Silent(r);
}

bool GetPhyInquiry(Device& d, std::uint32_t addr, Bytes buf) {
    if (!Fits(d, Cmd::GetPhyInquiry, buf.size(), 34)) {
        return false;
    }
    Request r = Begin(d, Cmd::GetPhyInquiry, 34, buf.data());
    PutAddress(r.cdb, addr);
    return Silent(r);
}

bool ReadPHYSectors(Device& d, std::uint32_t addr, std::uint16_t n, Bytes buf, bool dump) {
    const std::uint32_t length = SectorBytes(d, n);
    if (!Fits(d, Cmd::ReadPHYSectors, buf.size(), length)) {
        return false;
    }
    Request r = Begin(d, Cmd::ReadPHYSectors, length, buf.data());
    PutAddress(r.cdb, addr);
    r.cdb[1] = (addr >> 24) == 0xFE ? 0xFE : 0x00;
    r.cdb[8] = static_cast<std::uint8_t>(n);
    return ReportAndDump(r, dump, length);
}

bool WritePHYSectors(Device& d, std::uint32_t addr, std::uint16_t n, ConstBytes buf) {
    const std::uint32_t length = SectorBytes(d, n);
    if (!Fits(d, Cmd::WritePHYSectors, buf.size(), length)) {
        return false;
    }
    Request r = Begin(d, Cmd::WritePHYSectors, length, const_cast<std::uint8_t*>(buf.data()));
    const auto& key = WriteKey(d);
    r.cdb[1] = key[0];
    PutAddress(r.cdb, addr);
    r.cdb[8] = static_cast<std::uint8_t>(n);
    r.cdb[9] = key[1];
    return Report(r);
}

bool ReadRedundant(Device& d, std::uint32_t addr, Bytes buf, bool dump) {
    if (!Fits(d, Cmd::ReadRedundant, buf.size(), 16)) {
        return false;
    }
    Request r = Begin(d, Cmd::ReadRedundant, 16, buf.data());
    PutAddress(r.cdb, addr);
    return ReportAndDump(r, dump, 16);
}

bool MarkBadBlock(Device& d, std::uint32_t addr, std::uint16_t n) {
    Request r = Begin(d, Cmd::MarkBadBlock, 0, nullptr);
    PutAddress(r.cdb, addr);
    r.cdb[8] = static_cast<std::uint8_t>(n);
    return Report(r);
}

std::uint8_t PHYEraseWithReturn(Device& d, std::uint32_t addr) {
    Request r = Begin(d, Cmd::PHYEraseWithReturn, 1, nullptr);
    PutAddress(r.cdb, addr);
    Send(r);
    return r.data[0];  // the device's erase status; the SCSI status is not examined
}

bool VendorWriteTest(Device& d, std::uint8_t op, std::uint32_t addr, std::uint16_t n, ConstBytes buf) {
    const std::uint32_t length = SectorBytes(d, n);
    if (!Fits(d, Cmd::VendorWriteTest, buf.size(), length)) {
        return false;
    }
    Request r = Begin(d, Cmd::VendorWriteTest, length, const_cast<std::uint8_t*>(buf.data()));
    r.cdb[0] = op;
    if (d.bMaker07) {
        const auto& key = WriteKey(d);
        r.cdb[1] = key[0];
        r.cdb[9] = key[1];
    }
    PutAddress(r.cdb, addr);
    r.cdb[8] = static_cast<std::uint8_t>(n);
    return Report(r);
}

bool NOR_RID(Device& d, Bytes buf, bool dump) {
    if (!Fits(d, Cmd::NOR_RID, buf.size(), 4)) {
        return false;
    }
    Request r = Begin(d, Cmd::NOR_RID, 4, buf.data());
    return ReportAndDump(r, dump, 4);
}

bool NOR_Erase(Device& d) {
    Request r = Begin(d, Cmd::NOR_Erase, 0, nullptr);
    return Report(r);
}

bool NOR_Write(Device& d, std::uint16_t addr, ConstBytes buf) {
    if (!Fits(d, Cmd::NOR_Write, buf.size(), 512)) {
        return false;
    }
    Request r = Begin(d, Cmd::NOR_Write, 512, const_cast<std::uint8_t*>(buf.data()));
    PutBe16(r.cdb + 3, addr);
    return Report(r);
}

bool LTTCommand(Device& d, std::uint8_t code, std::uint16_t length, Bytes buf) {
    if (!Fits(d, Cmd::LTTCommand, buf.size(), length < 9 ? 9 : length)) {
        return false;
    }
    Request r = Begin(d, Cmd::LTTCommand, length, buf.data());
    r.cdb[1] = code;
    r.cdb[7] = buf[7];
    r.cdb[8] = buf[8];
    return Silent(r);
}

namespace {
bool CardTransfer(Device& d, Cmd cmd, std::uint32_t lba, std::uint16_t n, std::uint8_t unit,
                  std::uint8_t* data, std::size_t size) {
    const std::uint32_t length = static_cast<std::uint32_t>(n) * 512;
    if (!Fits(d, cmd, size, length)) {
        return false;
    }
    Request r = Begin(d, cmd, length, data);
    PutAddress(r.cdb, lba);
    r.cdb[8] = static_cast<std::uint8_t>(n);
    r.cdb[9] = unit;
    return Report(r);
}
}  // namespace

bool SDRead(Device& d, std::uint32_t lba, std::uint16_t n, std::uint8_t unit, Bytes buf) {
    return CardTransfer(d, Cmd::SDRead, lba, n, unit, buf.data(), buf.size());
}

bool SDWrite(Device& d, std::uint32_t lba, std::uint16_t n, std::uint8_t unit, ConstBytes buf) {
    return CardTransfer(d, Cmd::SDWrite, lba, n, unit, const_cast<std::uint8_t*>(buf.data()), buf.size());
}

}  // namespace devcmd
