#pragma once
// The NAND array behind the controller: blocks of `maxPhySectors` sectors, each sector of
// `sectorSize` data bytes with a 16-byte redundant area. Programming only clears bits, an erase
// sets a whole block to 0xFF. Storage keeps every byte inverted so that the erased state is zero
// and an erased page is a hole of the backing region.
//
// Physical sector addresses give every block a span of `maxLogSectors` addresses: block
// a / maxLogSectors, sector a mod maxLogSectors; sectors at or past maxPhySectors inside the
// span are the gap between the two (they read as erased and cannot be programmed).
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "sim/flash_profile.h"
#include "sim/mapped_region.h"
#include "sim/time_model.h"

namespace sim {

// Where the NAND keeps its bytes; the regions are sized by NandRegionSizes.
struct NandRegions {
    MappedRegion* data = nullptr;    // pages x sectorSize
    MappedRegion* spare = nullptr;   // pages x 16
    MappedRegion* blocks = nullptr;  // one flag byte per block
    MappedRegion* audit = nullptr;   // one bit per page: programmed since the last mark
};

struct NandRegionSizes {
    std::size_t data, spare, blocks, audit;
};
NandRegionSizes SizesFor(const FlashProfile& p);

struct NandLocation {
    std::uint32_t block = 0;
    std::uint32_t sector = 0;  // index inside the block's address span
    bool gap = false;          // sector >= maxPhySectors
};

class Nand {
  public:
    Nand(const FlashProfile& profile, NandRegions regions);

    const FlashProfile& Profile() const { return profile_; }
    std::uint32_t TotalBlocks() const { return profile_.TotalBlocks(); }
    std::uint32_t SectorSize() const { return profile_.sectorSize; }
    std::uint64_t AddressSpan() const {
        return static_cast<std::uint64_t>(TotalBlocks()) * profile_.maxLogSectors;
    }

    // A physical sector address; nothing when it lies beyond the flash.
    std::optional<NandLocation> Locate(std::uint64_t address) const;

    // Reads up to sectorSize bytes of a sector (the gap reads as 0xFF).
    void ReadSector(const NandLocation& at, std::span<std::uint8_t> out) const;
    void ReadSpare(const NandLocation& at, std::span<std::uint8_t> out) const;  // up to 16 bytes
    // Programs data (and optionally the redundant area): every bit that is 0 in the new data
    // becomes 0. Must not be called for the gap.
    void Program(const NandLocation& at, std::span<const std::uint8_t> data);
    void ProgramSpare(const NandLocation& at, std::span<const std::uint8_t> spare);
    void Erase(std::uint32_t block);
    // Gives the storage of erased blocks back (runs of blocks at once). This changes the drive's
    // files: the caller holds the drive's lock.
    void ReleasePending();
    // Runs between picking the blocks to release and dropping their storage; lets a test put
    // another process's request inside that window.
    static inline void (*beforeRelease)() = nullptr;

    bool IsBlank(std::uint32_t block) const;       // nothing programmed since its last erase
    bool IsMarkedBad(std::uint32_t block) const;   // a bad-block mark in the first or last sector
    bool IsFactoryBad(std::uint32_t block) const;  // the part's own defect: it never erases
    void SetFactoryBad(std::uint32_t block);       // marks the block the way the maker does

    // The work done since the last reset, for the time model. Reads count too, so it is kept
    // apart from the array's state.
    ControllerWork& Work() const { return work_; }
    void ResetWork() const { work_ = {}; }

    // Audit since the last mark.
    void MarkAudit();
    std::vector<std::uint32_t> ErasedSinceMark() const;
    std::vector<std::uint64_t> ProgrammedSinceMark() const;  // page numbers (block x maxPhySectors + sector)
    // Blocks with a sector programmed over data that was not erased first.
    std::vector<std::uint32_t> OverprogrammedSinceMark() const;

  private:
    std::uint64_t PageIndex(const NandLocation& at) const {
        return static_cast<std::uint64_t>(at.block) * profile_.maxPhySectors + at.sector;
    }
    void ReleaseIfPending(std::uint32_t block);
    void ReleaseBlocks(std::uint32_t first, std::uint32_t end);
    std::uint8_t& Flags(std::uint32_t block) const { return regions_.blocks->Bytes()[block]; }

    const FlashProfile& profile_;
    NandRegions regions_;
    mutable ControllerWork work_;
};

}  // namespace sim
