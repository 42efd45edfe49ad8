#include "sim/nand.h"

#include <algorithm>
#include <cstring>

namespace sim {

namespace {

// Flag bits of the per-block byte.
constexpr std::uint8_t kProgrammed = 0x01;
constexpr std::uint8_t kFactoryBad = 0x02;
constexpr std::uint8_t kErasedSinceMark = 0x04;
constexpr std::uint8_t kProgrammedSinceMark = 0x08;
// Erased, but its stored bytes are released later (they read as erased meanwhile).
constexpr std::uint8_t kReleasePending = 0x10;
// Programmed since the mark over bits that were already programmed: the sector does not hold
// what was sent (real NAND needs an erase first).
constexpr std::uint8_t kOverprogrammedSinceMark = 0x20;

constexpr std::size_t kBadMarkByte = 0;  // redundant-area byte that carries the bad-block mark

// Sectors move eight bytes at a step: the stored bytes are the sent ones inverted (a blank,
// zero-filled file reads as erased), and a byte loop over every page read and programmed was
// a good part of a short command's CPU time.
std::uint64_t Word(const std::uint8_t* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

void PutWord(std::uint8_t* p, std::uint64_t w) {
    std::memcpy(p, &w, sizeof w);
}

void CopyInverted(const std::uint8_t* from, std::uint8_t* to, std::size_t n) {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        PutWord(to + i, ~Word(from + i));
    }
    for (; i < n; ++i) {
        to[i] = static_cast<std::uint8_t>(~from[i]);
    }
}

}  // namespace

NandRegionSizes SizesFor(const FlashProfile& p) {
    const std::uint64_t pages = p.TotalPages();
    return {static_cast<std::size_t>(pages * p.sectorSize), static_cast<std::size_t>(pages * kSpareBytes),
            p.TotalBlocks(), static_cast<std::size_t>((pages + 7) / 8)};
}

Nand::Nand(const FlashProfile& profile, NandRegions regions) : profile_(profile), regions_(regions) {}

std::optional<NandLocation> Nand::Locate(std::uint64_t address) const {
    if (address >= AddressSpan()) {
        return std::nullopt;
    }
    NandLocation at;
    at.block = static_cast<std::uint32_t>(address / profile_.maxLogSectors);
    at.sector = static_cast<std::uint32_t>(address % profile_.maxLogSectors);
    at.gap = at.sector >= profile_.maxPhySectors;
    return at;
}

void Nand::ReadSector(const NandLocation& at, std::span<std::uint8_t> out) const {
    const std::size_t n = std::min<std::size_t>(out.size(), profile_.sectorSize);
    ++work_.pageReads;
    work_.flashBytes += n;
    if (at.gap || (Flags(at.block) & kProgrammed) == 0) {
        std::fill_n(out.begin(), n, std::uint8_t{0xFF});
        return;
    }
    const std::uint8_t* stored = regions_.data->Bytes().data() + PageIndex(at) * profile_.sectorSize;
    CopyInverted(stored, out.data(), n);
}

void Nand::ReadSpare(const NandLocation& at, std::span<std::uint8_t> out) const {
    const std::size_t n = std::min(out.size(), kSpareBytes);
    ++work_.pageReads;
    work_.flashBytes += n;
    if (at.gap || (Flags(at.block) & kReleasePending) != 0) {
        std::fill_n(out.begin(), n, std::uint8_t{0xFF});
        return;
    }
    const std::uint8_t* stored = regions_.spare->Bytes().data() + PageIndex(at) * kSpareBytes;
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = static_cast<std::uint8_t>(~stored[i]);
    }
}

void Nand::Program(const NandLocation& at, std::span<const std::uint8_t> data) {
    const std::size_t n = std::min<std::size_t>(data.size(), profile_.sectorSize);
    const std::uint64_t page = PageIndex(at);
    ++work_.pagePrograms;
    work_.flashBytes += n;
    ReleaseIfPending(at.block);
    std::uint8_t* stored = regions_.data->Bytes().data() + page * profile_.sectorSize;
    std::uint64_t cleared = 0;  // any bit the data programs
    std::uint64_t spoiled = 0;  // any bit programmed again
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const std::uint64_t bits = ~Word(data.data() + i);
        const std::uint64_t before = Word(stored + i);
        cleared |= bits;
        spoiled |= before & ~bits;
        PutWord(stored + i, before | bits);
    }
    for (; i < n; ++i) {
        const auto bits = static_cast<std::uint8_t>(~data[i]);
        cleared |= bits;
        spoiled |= static_cast<std::uint8_t>(stored[i] & data[i]);
        stored[i] |= bits;
    }
    const bool any = cleared != 0;
    if (!any) {
        return;  // all 0xFF: programming changes nothing
    }
    Flags(at.block) |= kProgrammed | kProgrammedSinceMark | (spoiled != 0 ? kOverprogrammedSinceMark : 0);
    regions_.audit->Bytes()[page / 8] |= static_cast<std::uint8_t>(1u << (page % 8));
}

void Nand::ProgramSpare(const NandLocation& at, std::span<const std::uint8_t> spare) {
    const std::size_t n = std::min(spare.size(), kSpareBytes);
    ++work_.pagePrograms;
    work_.flashBytes += n;
    ReleaseIfPending(at.block);
    const std::uint64_t page = PageIndex(at);
    std::uint8_t* stored = regions_.spare->Bytes().data() + page * kSpareBytes;
    bool any = false;
    for (std::size_t i = 0; i < n; ++i) {
        const auto cleared = static_cast<std::uint8_t>(~spare[i]);
        any |= cleared != 0;
        stored[i] |= cleared;
    }
    if (!any) {
        return;
    }
    // A bad-block mark or any spare-area write changes the block: the audit counts it as a program.
    Flags(at.block) |= kProgrammedSinceMark;
    regions_.audit->Bytes()[page / 8] |= static_cast<std::uint8_t>(1u << (page % 8));
}

void Nand::Erase(std::uint32_t block) {
    ++work_.blockErases;
    // An erase only marks the block; its storage is released when the block is programmed
    // again or when the drive is closed, many blocks at a time.
    Flags(block) =
        static_cast<std::uint8_t>((Flags(block) & ~kProgrammed) | kReleasePending | kErasedSinceMark);
}

void Nand::ReleaseIfPending(std::uint32_t block) {
    if ((Flags(block) & kReleasePending) != 0) {
        ReleaseBlocks(block, block + 1);
        Flags(block) = static_cast<std::uint8_t>(Flags(block) & ~kReleasePending);
    }
}

void Nand::ReleaseBlocks(std::uint32_t first, std::uint32_t end) {
    const std::uint64_t pages = static_cast<std::uint64_t>(profile_.maxPhySectors);
    regions_.data->Zero(first * pages * profile_.sectorSize,
                        static_cast<std::size_t>((end - first) * pages * profile_.sectorSize));
    regions_.spare->Zero(first * pages * kSpareBytes,
                         static_cast<std::size_t>((end - first) * pages * kSpareBytes));
}

void Nand::ReleasePending() {
    const std::uint32_t total = TotalBlocks();
    for (std::uint32_t b = 0; b < total;) {
        if ((Flags(b) & kReleasePending) == 0) {
            ++b;
            continue;
        }
        std::uint32_t end = b;
        while (end < total && (Flags(end) & kReleasePending) != 0) {
            Flags(end) = static_cast<std::uint8_t>(Flags(end) & ~kReleasePending);
            ++end;
        }
        if (beforeRelease != nullptr) {
            beforeRelease();
        }
        ReleaseBlocks(b, end);
        b = end;
    }
}

bool Nand::IsBlank(std::uint32_t block) const {
    return (Flags(block) & kProgrammed) == 0;
}

bool Nand::IsMarkedBad(std::uint32_t block) const {
    std::uint8_t spare[kSpareBytes];
    for (std::uint32_t sector : {0u, profile_.maxPhySectors - 1u}) {
        ReadSpare({block, sector, false}, spare);
        if (spare[kBadMarkByte] != 0xFF) {
            return true;
        }
    }
    return false;
}

bool Nand::IsFactoryBad(std::uint32_t block) const {
    return (Flags(block) & kFactoryBad) != 0;
}

void Nand::SetFactoryBad(std::uint32_t block) {
    Flags(block) |= kFactoryBad;
    std::uint8_t mark[kSpareBytes];
    std::fill(std::begin(mark), std::end(mark), std::uint8_t{0xFF});
    mark[kBadMarkByte] = 0x00;
    ProgramSpare({block, 0, false}, mark);
    ProgramSpare({block, profile_.maxPhySectors - 1u, false}, mark);
}

void Nand::MarkAudit() {
    for (std::uint8_t& f : regions_.blocks->Bytes()) {
        f = static_cast<std::uint8_t>(f &
                                      ~(kErasedSinceMark | kProgrammedSinceMark | kOverprogrammedSinceMark));
    }
    regions_.audit->Zero(0, regions_.audit->Size());
}

std::vector<std::uint32_t> Nand::ErasedSinceMark() const {
    std::vector<std::uint32_t> blocks;
    const auto flags = regions_.blocks->Bytes();
    for (std::uint32_t b = 0; b < TotalBlocks(); ++b) {
        if ((flags[b] & kErasedSinceMark) != 0) {
            blocks.push_back(b);
        }
    }
    return blocks;
}

std::vector<std::uint32_t> Nand::OverprogrammedSinceMark() const {
    std::vector<std::uint32_t> blocks;
    const auto flags = regions_.blocks->Bytes();
    for (std::uint32_t b = 0; b < TotalBlocks(); ++b) {
        if ((flags[b] & kOverprogrammedSinceMark) != 0) {
            blocks.push_back(b);
        }
    }
    return blocks;
}

std::vector<std::uint64_t> Nand::ProgrammedSinceMark() const {
    std::vector<std::uint64_t> pages;
    const auto flags = regions_.blocks->Bytes();
    const auto bits = regions_.audit->Bytes();
    for (std::uint32_t b = 0; b < TotalBlocks(); ++b) {
        if ((flags[b] & kProgrammedSinceMark) == 0) {
            continue;
        }
        const std::uint64_t first = static_cast<std::uint64_t>(b) * profile_.maxPhySectors;
        for (std::uint64_t p = first; p < first + profile_.maxPhySectors; ++p) {
            if ((bits[p / 8] >> (p % 8) & 1) != 0) {
                pages.push_back(p);
            }
        }
    }
    return pages;
}

}  // namespace sim
