#include "tamflash/shared/block_copy.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "devcmd/commands.h"
#include "tamflash/shared/block_backup.h"
#include "tamflash/shared/write_refusal.h"

namespace tamflash {

namespace {

constexpr std::size_t kListedSectorsPerLine = 16;
constexpr std::size_t kLookBytes = 0x8000;  // per request of the quick look: well inside any host's limit

// What the user types to write the block back from its file.
std::string RestoreCommand(const Context& ctx, const std::string& file) {
    const std::string drive = ctx.words.size() > 1 ? ctx.words[1] : "f:";
    return "tamflash " + drive + " -restore " + file;
}

std::string HexText(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", value);
    return text;
}

}  // namespace

bool SavedBlock::HoldsData(std::size_t i) const {
    const std::uint8_t* s = bytes.data() + i * sectorBytes;
    return std::any_of(s, s + sectorBytes, [](std::uint8_t b) { return b != 0xFF; });
}

bool ReadWholeBlock(Context& ctx, SavedBlock& block) {
    block.bytes.assign(block.sectors * block.sectorBytes, 0xFF);
    block.spare.assign(block.sectors * kSpareBytes, 0xFF);
    block.maker07Keys = ctx.dev.bMaker07;
    std::vector<std::uint8_t> again(block.sectorBytes);
    for (std::size_t i = 0; i < block.sectors; ++i) {
        const auto address = static_cast<std::uint32_t>(block.start + i);
        const bool read =
            devcmd::ReadPHYSectors(ctx.dev, address, 1, {block.Sector(i), block.sectorBytes}, false) &&
            devcmd::ReadPHYSectors(ctx.dev, address, 1, again, false) &&
            devcmd::ReadRedundant(ctx.dev, address, {block.spare.data() + i * kSpareBytes, kSpareBytes},
                                  false);
        if (!read) {
            ctx.out.Printf("\nSector %x could not be read: the block is left as it is, nothing was erased.\n",
                           address);
            ctx.Fail();
            return false;
        }
        // A flipped bit in one read would be written back for good.
        if (!std::equal(again.begin(), again.end(), block.Sector(i))) {
            ctx.out.Printf(
                "\nSector %x read differently twice: the block is left as it is, nothing was erased. Check "
                "the drive and run again.\n",
                address);
            return false;
        }
    }
    return true;
}

bool KeepBlockInFile(Context& ctx, SavedBlock& block) {
    const std::optional<std::string> file = WriteBlockBackup(block);
    if (!file) {
        ctx.out.Printf(
            "\nThe block at %x could not be kept in a backup file in the working directory: nothing was "
            "erased. Make the working directory writable and run again.\n",
            block.start);
        return false;
    }
    block.backupFile = *file;
    ctx.out.Printf("\nThe block at %x is kept in %s until it is written back.\n", block.start, file->c_str());
    return true;
}

bool KeepBlockBeforeErase(Context& ctx, std::uint32_t start, std::size_t sectors) {
    SavedBlock saved;
    saved.start = start;
    saved.sectors = sectors;
    saved.sectorBytes = ctx.dev.sectorSize;
    if (!ReadWholeBlock(ctx, saved)) {
        return false;
    }
    for (std::size_t i = 0; i < saved.sectors; ++i) {
        if (saved.HoldsData(i)) {
            return KeepBlockInFile(ctx, saved);
        }
    }
    return true;  // an erased block needs no copy
}

bool BlockReadsErased(Context& ctx, std::uint32_t start, std::size_t sectors) {
    const std::size_t sectorBytes = ctx.dev.sectorSize;
    if (sectorBytes == 0) {
        return false;
    }
    const std::size_t perRequest = std::max<std::size_t>(1, kLookBytes / sectorBytes);
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < sectors; i += perRequest) {
        const std::size_t n = std::min(perRequest, sectors - i);
        bytes.assign(n * sectorBytes, 0);
        const auto address = static_cast<std::uint32_t>(start + i);
        if (!devcmd::ReadPHYSectors(ctx.dev, address, static_cast<std::uint16_t>(n), bytes, false) ||
            std::any_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b != 0xFF; })) {
            return false;
        }
    }
    return true;
}

bool SaveBlock(Context& ctx, SavedBlock& block) {
    return ReadWholeBlock(ctx, block) && KeepBlockInFile(ctx, block);
}

bool WriteBackBlock(Context& ctx, SavedBlock& block, std::size_t first, std::size_t count) {
    std::vector<std::uint32_t> failed;
    std::size_t wanted = 0;
    for (std::size_t i = 0; i < block.sectors; ++i) {
        const bool asked = i >= first && i < first + count;
        if (!asked && !block.HoldsData(i)) {
            continue;
        }
        ++wanted;
        const auto address = static_cast<std::uint32_t>(block.start + i);
        const devcmd::RequestOutcome written =
            devcmd::WritePHYSectors(ctx.dev, address, 1, {block.Sector(i), block.sectorBytes});
        if (written.Answered()) {
            continue;
        }
        if (written.IsRefusal()) {
            ReportWriteRefusal(ctx, "the block at " + HexText(block.start) +
                                        " was erased and not written back, its copy is in " +
                                        block.backupFile + "; restore it with \"" +
                                        RestoreCommand(ctx, block.backupFile) + "\"");
            return false;
        }
        failed.push_back(address);
    }
    if (failed.empty()) {
        return true;
    }
    ctx.out.Printf("\nSectors not written back (%zx of %zx):", failed.size(), wanted);
    for (std::size_t i = 0; i < failed.size(); ++i) {
        ctx.out.Printf(i % kListedSectorsPerLine == 0 ? "\n %x" : " %x", failed[i]);
    }
    ctx.out.Printf(
        "\nThe block at %x is incomplete; its copy is in %s. Restore it with \"%s\" once the drive "
        "works.\n",
        block.start, block.backupFile.c_str(), RestoreCommand(ctx, block.backupFile).c_str());
    ctx.Fail();
    return false;
}

}  // namespace tamflash
