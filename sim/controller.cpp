#include "sim/controller.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "devcmd/byte_order.h"
#include "sim/faults.h"
#include "sim/image_names.h"

namespace sim {

std::uint32_t CdbBe32(std::span<const std::uint8_t> cdb, std::size_t offset) {
    return offset + 4 <= cdb.size() ? devcmd::Be32(&cdb[offset]) : 0;
}

std::uint16_t CdbBe16(std::span<const std::uint8_t> cdb, std::size_t offset) {
    return offset + 2 <= cdb.size() ? devcmd::Be16(&cdb[offset]) : 0;
}

std::uint32_t Reply(const Request& r, std::span<const std::uint8_t> bytes) {
    const std::size_t n = std::min(bytes.size(), r.data.size());
    std::copy_n(bytes.begin(), n, r.data.begin());
    return static_cast<std::uint32_t>(n);
}

std::string_view CommandName(std::span<const std::uint8_t> cdb) {
    if (cdb.empty()) {
        return "";
    }
    const auto at = [&](std::size_t i) -> std::uint8_t { return i < cdb.size() ? cdb[i] : 0; };
    switch (cdb[0]) {
        case 0x12:
            return "Inquiry";
        case 0x00:
            return "TestUnitReady";
        case 0x25:
            return "ReadCapacity";
        case 0x28:
            return "ReadLBASectors";
        case 0x2A:
            return "WriteLBASectors";
        case 0x03:
            return "RequestSense";
        case 0x1A:
            return "ModeSense";
        case 0x1B:
            return "StartStopUnit";
        case 0x1E:
            return "MediumRemoval";
        case 0x35:
            return "SynchronizeCache";
        case 0xF1:
            return "SetWriteProtect";
        case 0xF2:
            return "GetPhyInquiry";
        case 0xF3:
            return "ViewerStatusF3";
        case 0xF6:
            return "ReportStatus";
        case 0xF8:
            return "ReadPHYSectors";
        case 0xF9:
            return "ReadRedundant";
        case 0xFA:
            return "WritePHYSectors";
        case 0xFB:
            return "MarkBadBlock";
        case 0xFC:
            return "Login";
        case 0xFE:
            return "PHYEraseWithReturn";
        case 0xCF:
            return "LTTCommand";
        case 0xE0:
            return at(1) == 0x02 ? "SDWrite" : "SDRead";
        case 0xAA:
            return "VendorWriteTest";
        case 0xFD:
            break;
        default:
            return "Unknown";
    }
    switch (at(1)) {
        case 0x00:
            switch (at(2)) {
                case 0x00:
                    return "ReadXdata";
                case 0x01:
                    return "WriteXdata";
                case 0x02:
                    return "ReadSpace2";
                case 0x04:
                    return "ReadCodeMemory";
                default:
                    return "Unknown";
            }
        case 0x02:
            return "ViewerStatusFD02";
        case 0x06:
            return at(2) == 0x07 ? "TurnOnISP2" : "CheckBlock";
        case 0x0B:
            return "SetHideAutoRun";
        case 0x10:
        case 0x18:
            return "GetChipID";
        case 0x11:
            return "DualDetect";
        case 0x13:
            return at(2) == 0x01 ? "TurnOffISP" : "ISPControl";
        case 0x14:
            return "PrepareCodeLoad";
        case 0x15:
            return at(2) == 0x00 ? "NOR_RID" : at(2) == 0x01 ? "NOR_Erase" : "NOR_Write";
        case 0x16:
            return "TurnOnISP";
        case 0x17:
            return "GetPortStatus";
        case 0x19:
            return "WriteFIFO";
        default:
            return "Unknown";
    }
}

Controller::Controller(ControllerParts parts)
    : config_(*parts.config),
      profile_(*parts.profile),
      nand_(*parts.nand),
      mem_(*parts.memory),
      media_(*parts.media),
      nor_(parts.nor),
      cards_(parts.cards),
      disk_(parts.disk),
      acceptedImages_(AcceptedImageNames(*parts.profile)) {}

void Controller::EnsurePoweredUp() {
    if (mem_.poweredUp == 0 || mem_.magic != kStateMagic || mem_.version != kStateVersion) {
        ColdStart();
    }
}

namespace {

// A drive that hangs mid-request: the sender waits until someone ends it. The rule has fired
// (the record is shared storage), so the drive answers again the next time.
[[noreturn]] void HangForever() {
    for (;;) {
        std::this_thread::sleep_for(std::chrono::hours(1));
    }
}

}  // namespace

Response Controller::Execute(const Request& request) {
    nand_.ResetWork();
    const Response response = Answer(request);
    if (response.platformOk) {
        AddFirmwareWork(request.cdb, nand_.Work());
    }
    const bool asksSense = !request.cdb.empty() && request.cdb[0] == 0x03;
    if (response.platformOk && response.status != kStatusGood) {
        lastSense_ = response.sense;
    } else if (!asksSense) {
        lastSense_ = {};
    }
    return response;
}

Response Controller::Answer(const Request& request) {
    if (request.cdb.empty()) {
        return Response::Check(SenseKey::IllegalRequest, kAscInvalidOpcode);
    }
    CountAgainstRequestLimit(media_);
    if (media_.removed != 0) {
        return Response::PlatformFailure(ENODEV);
    }
    if (media_.removeAfter != 0 && --media_.removeAfter == 0) {
        media_.removed = 1;
        mem_.poweredUp = 0;
        return Response::PlatformFailure(ENODEV);
    }
    EnsurePoweredUp();
    ++mem_.requests;
    Response injected;
    if (ApplyFaults(CommandName(request.cdb), injected)) {
        return injected;
    }
    return Dispatch(request);
}

bool Controller::ApplyFaults(std::string_view name, Response& out) {
    // Every rule counts the request, so rules that overlap keep their own positions; the first
    // one due answers it.
    bool answered = false;
    for (std::uint32_t i = 0; i < std::min<std::uint32_t>(media_.faultCount, kMaxFaults); ++i) {
        FaultRule& f = media_.faults[i];
        if ((f.kind != FaultKind::PlatformFailure && f.kind != FaultKind::CheckCondition &&
             f.kind != FaultKind::Hang) ||
            f.fired != 0 || !RuleNamesRequest(f, name)) {
            continue;
        }
        if (++f.seen < f.nth || answered) {
            continue;
        }
        f.fired = 1;
        RecordFiredRequest(f, name);
        if (f.kind == FaultKind::Hang) {
            HangForever();
        }
        answered = true;
        out = f.kind == FaultKind::PlatformFailure
                  ? Response::PlatformFailure(f.errorCode)
                  : Response::Check(static_cast<SenseKey>(f.sense[0]), f.sense[1], f.sense[2]);
    }
    return answered;
}

Response Controller::Dispatch(const Request& r) {
    const auto& c = r.cdb;
    const auto at = [&](std::size_t i) -> std::uint8_t { return i < c.size() ? c[i] : 0; };
    switch (c[0]) {
        case 0x12:
            return Inquiry(r);
        case 0x00:
            return TestUnitReady();
        case 0x25:
            return ReadCapacity(r);
        case 0x28:
            return ReadLogical(r);
        case 0x2A:
            return WriteLogical(r);
        case 0x03:
            return RequestSense(r);
        case 0x1A:
            return ModeSense6(r);
        case 0x1B:  // START STOP UNIT
        case 0x1E:  // PREVENT ALLOW MEDIUM REMOVAL
        case 0x35:  // SYNCHRONIZE CACHE: writes go straight to the media
            return Response::Good();
        case 0xF1:
            mem_.writeProtect = at(7);
            return Response::Good();
        case 0xF2:
            return GetPhyInquiry(r);
        case 0xF3: {
            const std::uint8_t lun = r.unit;
            return Response::Good(Reply(r, std::span(&lun, 1)));
        }
        case 0xF6:
            return ReportStatus(r);
        case 0xF8:
            return ReadPhySectors(r);
        case 0xF9:
            return ReadRedundant(r);
        case 0xFA:
            return WritePhySectors(r);
        case 0xFB:
            return MarkBadBlock(r);
        case 0xFC:
            return Login(r);
        case 0xFE:
            return EraseWithReturn(r);
        case 0xCF:
            return Ltt(r);
        case 0xE0:
            return SdTransfer(r);
        case 0xAA:
            return VendorWriteTest(r);
        case 0xFD:
            break;
        default:
            return Response::Check(SenseKey::IllegalRequest, kAscInvalidOpcode);
    }
    switch (at(1)) {
        case 0x00:
            switch (at(2)) {
                case 0x00:
                    return ReadXdata(r);
                case 0x01:
                    if (at(6) != 0x03) {
                        return Response::Check(SenseKey::IllegalRequest, kAscInvalidFieldInCdb);
                    }
                    return WriteXdata(r, CdbBe16(c, 3), CdbBe16(c, 7));
                case 0x02:
                    return ReadSpace2(r);
                case 0x04:
                    return ReadCodeMemory(r);
                default:
                    return Response::Check(SenseKey::IllegalRequest, kAscInvalidFieldInCdb);
            }
        case 0x02: {
            const std::uint8_t tag = config_.deviceTag;
            return Response::Good(Reply(r, std::span(&tag, 1)));
        }
        case 0x06:
            return at(2) == 0x07   ? TurnOnIsp2(r)
                   : at(2) == 0x06 ? CheckBlock(r)
                                   : Response::Check(SenseKey::IllegalRequest, kAscInvalidFieldInCdb);
        case 0x0B: {
            mem_.hideAutoRun = at(2);
            const std::uint8_t reply[2] = {mem_.hideAutoRun, 0};
            return Response::Good(Reply(r, reply));
        }
        case 0x10:
        case 0x18:
            return GetChipId(r);
        case 0x11:
            return DualDetect(r);
        case 0x13:
            return IspControl(r);
        case 0x14:
            mem_.ispMode = 1;
            return Response::Good();
        case 0x15:
            return Nor(r);
        case 0x16: {
            mem_.ispMode = 0;
            const std::uint8_t accepted = 0;
            return Response::Good(Reply(r, std::span(&accepted, 1)));
        }
        case 0x17:
            return PortStatus(r);
        case 0x19:
            if (at(2) != 0x01 || at(6) != 0x03) {
                return Response::Check(SenseKey::IllegalRequest, kAscInvalidFieldInCdb);
            }
            return WriteXdata(r, CdbBe16(c, 3), CdbBe16(c, 7));
        default:
            return Response::Check(SenseKey::IllegalRequest, kAscInvalidOpcode);
    }
}

void Controller::PutX16(std::uint16_t address, std::uint16_t v) {
    mem_.xdata[address] = static_cast<std::uint8_t>(v >> 8);
    mem_.xdata[(address + 1) & 0xFFFF] = static_cast<std::uint8_t>(v);
}

std::uint16_t Controller::GetX16(std::uint16_t address) const {
    return static_cast<std::uint16_t>(mem_.xdata[address] << 8 | mem_.xdata[(address + 1) & 0xFFFF]);
}

std::uint8_t Controller::NorByte(std::uint32_t offset) const {
    if (nor_ == nullptr || offset >= kNorSize) {
        return 0xFF;
    }
    return static_cast<std::uint8_t>(~nor_->Bytes()[offset]);
}

void Controller::ChargeLogicalTransfer(std::uint64_t bytes, bool write) {
    const std::uint64_t pages = (bytes + profile_.sectorSize - 1) / profile_.sectorSize;
    (write ? nand_.Work().pagePrograms : nand_.Work().pageReads) += static_cast<std::uint32_t>(pages);
    nand_.Work().flashBytes += bytes;
}

std::uint64_t Controller::DiskSectors() const {
    return static_cast<std::uint64_t>(profile_.MAXLogBlock) * profile_.MAXLogZone * profile_.MAXChip *
           profile_.maxPhySectors * (profile_.sectorSize / 512u);
}

}  // namespace sim
