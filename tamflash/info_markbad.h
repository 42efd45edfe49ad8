#pragma once
// "-markbad": marks the blocks of a list file bad. A list line such as "No. 12 : 3A5" names
// block 0x3A5: the entry number and the separator after "No." are skipped, the next token is the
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
    std::string problem;              // empty when the whole list can be used
};

// Reads the whole list. A token longer than kMaxListToken, or a "No." without the two tokens
// after it, makes the list unusable (`problem` says why).
BadBlockList ReadBadBlockList(std::istream& in);

void RunMarkBad(Context& ctx);  // after the common prelude; word 3 names the list file

}  // namespace tamflash
