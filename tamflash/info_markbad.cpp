#include "tamflash/info_markbad.h"

#include <fstream>
#include <string_view>

#include "devcmd/commands.h"
#include "tamflash/arguments.h"
#include "tamflash/info_constants.h"
#include "tamflash/records/flash_params.h"
#include "tamflash/records/hex_number.h"

namespace tamflash {

namespace {

constexpr const char* kEntryMarker = "No.";

}  // namespace

BadBlockList ReadBadBlockList(std::istream& in) {
    BadBlockList list;
    // Tokens still to read for the current entry; the last of them is the block number.
    int pending = 0;
    std::string token;
    while (in >> token) {
        if (token.size() > kMaxListToken) {
            list.problem = "a token is longer than " + std::to_string(kMaxListToken) + " characters: \"" +
                           token.substr(0, kMaxListToken) + "...\"";
            return list;
        }
        if (pending > 1) {
            --pending;  // the entry number and the separator before the block number
        } else if (pending == 1) {
            list.blocks.push_back(token);
            pending = 0;
        } else if (const std::size_t at = token.find(kEntryMarker); at != std::string::npos) {
            // "No.12 : 3A5": the separator, then the block. "No. 12 : 3A5": the entry number
            // stands alone and is skipped first.
            pending = at + std::string_view(kEntryMarker).size() == token.size() ? 3 : 2;
        }
    }
    if (pending != 0) {
        list.problem = "the last \"No.\" entry has no block number";
    }
    return list;
}

void RunMarkBad(Context& ctx) {
    devcmd::OutputSink& out = ctx.out;
    const std::string& name = ctx.words[kFirstValue];
    std::ifstream file(name);
    if (!file.is_open()) {
        out.Printf("The file %s was not opened\n", name.c_str());
        return;
    }
    out.Printf("The file %s was opened\n", name.c_str());
    // The whole list is read before any block is marked: a damaged list marks nothing.
    const BadBlockList list = ReadBadBlockList(file);
    if (!list.problem.empty()) {
        out.Printf("\nThe list %s is refused, no block was marked: %s\n", name.c_str(), list.problem.c_str());
        return;
    }

    devcmd::GetPhyInquiry(ctx.dev, kFlashParamsQuery, ctx.ReadBuffer.span());
    const records::FlashParams params(ctx.ReadBuffer.data);
    const auto last = static_cast<std::uint16_t>(params.maxPhySectors() - 1);
    out.Printf(",Max_SB=%8x", last);
    if (params.maxPhySectors() == 0 || params.maxLogSectors() == 0) {
        out.Write("\nFlash parameters without a block size: no block was marked.\n");
        return;
    }
    for (const std::string& block : list.blocks) {
        out.Printf("\nMarkbad Block %8s", block.c_str());
        ctx.StartAddr = static_cast<std::uint32_t>(records::ReadHexNumber(block)) * params.maxLogSectors();
        out.Printf(",StartAddr=%8x", ctx.StartAddr);
        devcmd::MarkBadBlock(ctx.dev, ctx.StartAddr, 1);
        ctx.StartAddr += last;  // the block's last sector
        out.Printf(",StartAddr=%8x", ctx.StartAddr);
        devcmd::MarkBadBlock(ctx.dev, ctx.StartAddr, 1);
    }
}

}  // namespace tamflash
