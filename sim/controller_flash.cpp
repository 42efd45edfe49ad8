// The flash commands: chip ID probes, the parameter record, sector reads and writes, the
// redundant area, bad-block marks, erase, and the block check program.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "devcmd/byte_order.h"
#include "sim/controller.h"
#include "sim/xdata_map.h"

namespace sim {

namespace {

constexpr std::uint8_t kHighWindow = 0xFE;  // top address byte of the 512-byte unit window
constexpr std::uint32_t kUnit = 512;

// The chip-select line a GetChipID request enables: one line, or the chip-th of a group.
int SelectedLine(std::uint8_t cs, std::uint8_t chip) {
    if (std::popcount(cs) == 1) {
        return std::countr_zero(cs);
    }
    int seen = 0;
    for (int line = 0; line < 8; ++line) {
        if ((cs >> line & 1) != 0 && seen++ == chip) {
            return line;
        }
    }
    return -1;
}

}  // namespace

std::uint16_t Controller::CompactAddress(std::uint64_t address) const {
    return static_cast<std::uint16_t>(address / profile_.maxLogSectors * profile_.maxPhySectors +
                                      address % profile_.maxLogSectors);
}

Response Controller::GetChipId(const Request& r) {
    const auto& c = r.cdb;
    if (c[1] == 0x18 && Generation(config_.model) != 1) {
        return Response::Check(SenseKey::IllegalRequest, kAscInvalidFieldInCdb);
    }
    const std::uint8_t cs = c.size() > 2 ? c[2] : 0;
    const std::uint8_t p3 = c.size() > 3 ? c[3] : 0;
    const std::uint8_t chip = c.size() > 4 ? c[4] : 0;
    // Flash chip k sits on chip-select line k. With no chip select the firmware's own choice
    // (chip 0) answers when port 3 is left at 0; no flash is wired to the port-3 lines.
    int line = -1;
    if (cs == 0) {
        line = p3 == 0 ? 0 : -1;
    } else {
        line = SelectedLine(cs, chip);
    }
    std::array<std::uint8_t, 8> reply{};
    if (line >= 0 && line < profile_.MAXChip) {
        std::copy(profile_.chipId.begin(), profile_.chipId.end(), reply.begin());
    }
    return Response::Good(Reply(r, reply));
}

Response Controller::GetPhyInquiry(const Request& r) {
    const auto record = EncodeFlashParams(profile_, CompactAddress(CdbBe32(r.cdb, 2)));
    return Response::Good(Reply(r, record));
}

Response Controller::DualDetect(const Request& r) {
    const bool disabled = r.cdb.size() > 2 && r.cdb[2] == 1;
    *X(xdata::kDualDetect) =
        static_cast<std::uint8_t>(disabled ? (profile_.dualDetect & ~0x01) : profile_.dualDetect);
    return Response::Good();
}

void Controller::ApplyBitFlips(std::uint64_t address, std::span<std::uint8_t> sector) const {
    for (std::uint32_t i = 0; i < std::min<std::uint32_t>(media_.faultCount, kMaxFaults); ++i) {
        const FaultRule& f = media_.faults[i];
        if (f.kind == FaultKind::BitFlip && f.address == address && f.offset < sector.size()) {
            sector[f.offset] ^= f.mask;
        }
    }
}

bool Controller::EraseFails(std::uint32_t block) const {
    if (nand_.IsFactoryBad(block)) {
        return true;
    }
    for (std::uint32_t i = 0; i < std::min<std::uint32_t>(media_.faultCount, kMaxFaults); ++i) {
        if (media_.faults[i].kind == FaultKind::EraseFailure && media_.faults[i].block == block) {
            return true;
        }
    }
    return false;
}

bool Controller::ProgramFails(std::uint32_t block) const {
    if (nand_.IsFactoryBad(block)) {
        return true;
    }
    for (std::uint32_t i = 0; i < std::min<std::uint32_t>(media_.faultCount, kMaxFaults); ++i) {
        if (media_.faults[i].kind == FaultKind::ProgramFailure && media_.faults[i].block == block) {
            return true;
        }
    }
    return false;
}

Response Controller::ReadPhySectors(const Request& r) {
    const std::uint32_t address = CdbBe32(r.cdb, 2);
    const std::uint32_t count = CdbBe16(r.cdb, 7);
    if ((address >> 24) == kHighWindow) {
        return ReadHighWindow(r, address & 0xFFFFFF, count);
    }
    const std::uint32_t size = profile_.sectorSize;
    std::uint32_t done = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto at = nand_.Locate(static_cast<std::uint64_t>(address) + i);
        if (!at) {
            Response fail = Response::Check(SenseKey::IllegalRequest, kAscLbaOutOfRange);
            fail.bytesReturned = done;
            return fail;
        }
        const std::uint64_t offset = static_cast<std::uint64_t>(i) * size;
        if (offset >= r.data.size()) {
            break;
        }
        const auto out = r.data.subspan(offset, std::min<std::uint64_t>(size, r.data.size() - offset));
        nand_.ReadSector(*at, out);
        ApplyBitFlips(static_cast<std::uint64_t>(address) + i, out);
        done += static_cast<std::uint32_t>(out.size());
    }
    return Response::Good(done);
}

Response Controller::ReadHighWindow(const Request& r, std::uint32_t unit, std::uint32_t count) {
    // 512-byte units of the flash counted from its first sector.
    const std::uint32_t perSector = std::max<std::uint32_t>(1, profile_.sectorSize / kUnit);
    std::vector<std::uint8_t> sector(profile_.sectorSize);
    std::uint32_t done = 0;
    for (std::uint32_t i = 0; i < count && done + kUnit <= r.data.size(); ++i) {
        const std::uint64_t u = static_cast<std::uint64_t>(unit) + i;
        const auto at = nand_.Locate(u / perSector);
        if (!at) {
            return Response::Check(SenseKey::IllegalRequest, kAscLbaOutOfRange);
        }
        nand_.ReadSector(*at, sector);
        std::memcpy(r.data.data() + done, sector.data() + (u % perSector) * kUnit, kUnit);
        done += kUnit;
    }
    return Response::Good(done);
}

Response Controller::WritePhySectors(const Request& r) {
    const auto& c = r.cdb;
    const std::array<std::uint8_t, 2> key = {c.size() > 1 ? c[1] : std::uint8_t{0},
                                             c.size() > 9 ? c[9] : std::uint8_t{0}};
    if (key != config_.keys.writeKeyMaker07 && key != config_.keys.writeKeyOther) {
        return Response::Check(SenseKey::DataProtect, kAscWriteProtected);
    }
    const std::uint32_t address = CdbBe32(c, 2);
    const std::uint32_t count = c.size() > 8 ? c[8] : 0;
    const std::uint32_t size = profile_.sectorSize;
    std::vector<std::uint8_t> sector(size);
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto at = nand_.Locate(static_cast<std::uint64_t>(address) + i);
        if (!at || at->gap) {
            return Response::Check(SenseKey::IllegalRequest, kAscLbaOutOfRange);
        }
        if (ProgramFails(at->block)) {
            return Response::Check(SenseKey::MediumError, kAscWriteError);
        }
        std::fill(sector.begin(), sector.end(), std::uint8_t{0xFF});
        const std::uint64_t offset = static_cast<std::uint64_t>(i) * size;
        if (offset < r.data.size()) {
            std::memcpy(sector.data(), r.data.data() + offset,
                        std::min<std::uint64_t>(size, r.data.size() - offset));
        }
        nand_.Program(*at, sector);
    }
    return Response::Good();
}

Response Controller::ReadRedundant(const Request& r) {
    const auto at = nand_.Locate(CdbBe32(r.cdb, 2));
    if (!at) {
        return Response::Check(SenseKey::IllegalRequest, kAscLbaOutOfRange);
    }
    std::array<std::uint8_t, kSpareBytes> spare{};
    nand_.ReadSpare(*at, spare);
    return Response::Good(Reply(r, spare));
}

Response Controller::MarkBadBlock(const Request& r) {
    const auto at = nand_.Locate(CdbBe32(r.cdb, 2));
    const std::uint32_t count = r.cdb.size() > 8 ? r.cdb[8] : 0;
    if (!at || at->block + count > nand_.TotalBlocks()) {
        return Response::Check(SenseKey::IllegalRequest, kAscLbaOutOfRange);
    }
    std::array<std::uint8_t, kSpareBytes> mark;
    mark.fill(0xFF);
    mark[0] = 0x00;
    for (std::uint32_t b = at->block; b < at->block + count; ++b) {
        nand_.ProgramSpare({b, 0, false}, mark);
        nand_.ProgramSpare({b, profile_.maxPhySectors - 1u, false}, mark);
    }
    return Response::Good();
}

Response Controller::EraseWithReturn(const Request& r) {
    const auto at = nand_.Locate(CdbBe32(r.cdb, 2));
    std::uint8_t status = 0;
    Response response;
    if (!at) {
        status = 0xFF;
        response = Response::Check(SenseKey::IllegalRequest, kAscLbaOutOfRange);
    } else if (EraseFails(at->block)) {
        status = 0x01;
    } else {
        nand_.Erase(at->block);
    }
    response.bytesReturned = Reply(r, std::span(&status, 1));
    return response;
}

Response Controller::CheckBlock(const Request& r) {
    // The check program must be in code RAM: either section of an image built for this flash.
    if (!LoadedCodeFor(SectionKind::Check, SectionKind::Boot)) {
        return Response::Check(SenseKey::IllegalRequest, kAscCommandSequenceError);
    }
    const auto& c = r.cdb;
    const std::uint8_t chip = c.size() > 3 ? c[3] : 0;
    const std::uint8_t zone = c.size() > 4 ? c[4] : 0;
    const std::uint8_t mode = c.size() > 5 ? c[5] : 0;
    if (chip >= profile_.MAXChip || zone >= profile_.MAXZone) {
        return Response::Check(SenseKey::IllegalRequest, kAscInvalidFieldInCdb);
    }
    const bool pair = mode != 0 && mode != 2 && (profile_.DualMode & 0x80) != 0;
    const std::uint32_t entries = mode == 2 ? 1024u : profile_.MAXBlock;
    const std::uint32_t chipBase = chip * profile_.BlocksPerChip();

    std::vector<std::uint8_t> table(2 * entries);
    // The check program reads the redundant areas of each block's first and last sector.
    nand_.Work().pageReads += 2 * entries * (pair ? 2 : 1);
    nand_.Work().flashBytes += 2ull * kSpareBytes * entries * (pair ? 2 : 1);
    for (std::uint32_t k = 0; k < entries; ++k) {
        const std::uint32_t first =
            pair ? chipBase + 2 * (zone * entries + k) : chipBase + zone * entries + k;
        const std::uint32_t blocks = pair ? 2 : 1;
        bool bad = false;
        bool used = false;
        for (std::uint32_t b = first; b < first + blocks; ++b) {
            if (b >= chipBase + profile_.BlocksPerChip()) {
                bad = true;  // past the chip: not usable
                continue;
            }
            bad |= nand_.IsFactoryBad(b) || nand_.IsMarkedBad(b);
            used |= !nand_.IsBlank(b);
        }
        // Used entries carry the block's plane pair number, so both planes of a pair agree.
        const std::uint16_t entry = bad    ? 0x8000
                                    : used ? static_cast<std::uint16_t>(0x4000 | (k & 0x3FFE))
                                           : 0x0000;
        devcmd::PutBe16(&table[2 * k], entry);
    }
    std::uint16_t at = xdata::kFirstZoneTable;
    if (chip != 0 || zone != 0) {
        at = (entries == 512 && Generation(config_.model) != 4) ? xdata::kLaterZoneTableSmall
                                                                : xdata::kLaterZoneTable;
    }
    std::memcpy(X(at), table.data(), std::min<std::size_t>(table.size(), xdata::kBankSize - at));
    return Response::Good();
}

}  // namespace sim
