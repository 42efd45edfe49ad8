#pragma once
// "-markbad": marks the blocks of a list file bad. A list line such as "No. 12 : 3A5" or
// "No. 1 3A5" names block 0x3A5: after "No." comes the entry number (standing alone or joined to
// "No."), an optional ":" and then the block number. A token that contains "No." is never a
// block number.
#include <cstddef>
#include <istream>
#include <string>
#include <vector>

#include "tamflash/context.h"

namespace tamflash {

// Tokens longer than this cannot be list entries.
inline constexpr std::size_t kMaxListToken = 27;

struct BadBlockList {
    std::vector<std::string> blocks;  // the block number tokens, in file order
    std::vector<std::size_t> lines;   // the line of each block number, from 1
    std::string problem;              // empty when the whole list can be used
};

// Reads the whole list. A token longer than kMaxListToken, an entry whose line ends before its
// block number, or a block number that is not a hexadecimal number makes the list unusable
// (`problem` names the line).
BadBlockList ReadBadBlockList(std::istream& in);

void RunMarkBad(Context& ctx);  // after the common prelude; word 3 names the list file

}  // namespace tamflash
