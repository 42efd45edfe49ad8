#pragma once
// A whole block kept across its erase, for the commands that rewrite some of its sectors ("-1",
// "-dumpp"): the block's other sectors are written back, so only what the user asked to change
// is changed. The copy is kept in memory and in a backup file (block_backup.h) until it is back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tamflash/context.h"

namespace tamflash {

inline constexpr std::size_t kSpareBytes = 16;  // the spare area ReadRedundant gives per sector

struct SavedBlock {
    std::uint32_t start = 0;  // address of the block's first sector
    std::size_t sectors = 0;  // maxPhySectors
    std::size_t sectorBytes = 0;
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> spare;  // kSpareBytes per sector
    bool maker07Keys = false;         // the write-key pair the block is written back with
    std::string backupFile;           // the file that holds the copy, once written

    std::uint8_t* Sector(std::size_t i) { return bytes.data() + i * sectorBytes; }
    bool HoldsData(std::size_t i) const;
};

// Reads every sector of the block twice and its spare area. False (after a message) when a
// sector cannot be read or reads differently twice: the block must then not be erased.
bool ReadWholeBlock(Context& ctx, SavedBlock& block);

// Keeps the block read in a backup file (named in the output). False (after a message) when the
// file cannot be written: the block must then not be erased.
bool KeepBlockInFile(Context& ctx, SavedBlock& block);

// Before an erase of a block the command does not write back: reads the block at `start`
// (`sectors` of ctx.dev.sectorSize bytes) and keeps it in a backup file when it holds data.
// False (after a message) when it cannot be kept: the block must then not be erased.
bool KeepBlockBeforeErase(Context& ctx, std::uint32_t start, std::size_t sectors);

// A quick look before a copy: true only when every sector of the block at `start` was read (a
// few sectors a request) and holds nothing but 0xFF. A block with data, or one that could not be
// read, is false: it takes the careful copy, which judges it.
bool BlockReadsErased(Context& ctx, std::uint32_t start, std::size_t sectors);

// ReadWholeBlock, then KeepBlockInFile.
bool SaveBlock(Context& ctx, SavedBlock& block);

// Programs, in block order, every sector that held data and the `count` sectors from sector
// `first` on (erased sectors stay erased). A sector whose program fails does not stop the others;
// the failed ones are listed with the way back from the backup file. A drive that refuses writes
// stops it at once (after one line). False when a sector was not written.
bool WriteBackBlock(Context& ctx, SavedBlock& block, std::size_t first, std::size_t count);

}  // namespace tamflash
