#pragma once
// A block kept in a file of the working directory before a command erases it to write it back,
// so a write-back that fails loses nothing: "-restore FILE" writes the file back into the block.
//
// The file, all numbers big-endian: "TFBLKBAK", the format (1), the block's first sector
// address, its sector count, the sector size, the spare bytes per sector (16), one byte that
// names the write-key pair (1: maker-0x07 flash), three zero bytes; then for every sector its
// data followed by its spare area (as ReadRedundant gives it).
#include <optional>
#include <string>

#include "tamflash/context.h"
#include "tamflash/shared/block_copy.h"

namespace tamflash {

// Writes `block` into a new file of the working directory, "tamflash_block_<start>.bak" or, when
// that exists (an earlier run's copy is never overwritten), "tamflash_block_<start>_<n>.bak".
// Its name, or nothing when the file could not be written.
std::optional<std::string> WriteBlockBackup(const SavedBlock& block);

// Reads the backup file `name` into `block`; false with the reason in `problem`.
bool ReadBlockBackup(const std::string& name, SavedBlock& block, std::string& problem);

}  // namespace tamflash
