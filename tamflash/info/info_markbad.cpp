#include "tamflash/info/info_markbad.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string_view>

#include "devcmd/commands.h"
#include "tamflash/arguments.h"
#include "tamflash/records/flash_params.h"
#include "tamflash/records/hex_number.h"
#include "tamflash/shared/flash_params_request.h"
#include "tamflash/shared/info_constants.h"

namespace tamflash {

namespace {

constexpr std::string_view kEntryMarker = "No.";

// ":" separates the entry number from the block number, alone or joined to either.
std::string WithoutColons(std::string_view token) {
    while (!token.empty() && token.front() == ':') {
        token.remove_prefix(1);
    }
    while (!token.empty() && token.back() == ':') {
        token.remove_suffix(1);
    }
    return std::string(token);
}

// A block number is hexadecimal, at most 16 bits, optionally closed by 'h'.
bool IsBlockNumber(std::string_view token) {
    constexpr std::size_t kMaxDigits = 4;
    if (!token.empty() && token.back() == 'h') {
        token.remove_suffix(1);
    }
    return !token.empty() && token.size() <= kMaxDigits &&
           std::all_of(token.begin(), token.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

std::string LineProblem(std::size_t line, const std::string& what) {
    return "line " + std::to_string(line) + " " + what;
}

// One line of the list; false (with `problem` set) when it cannot be read.
bool ReadListLine(const std::string& text, std::size_t line, BadBlockList& list) {
    std::istringstream tokens(text);
    // What the current entry still needs: nothing, its entry number, or its block number.
    enum class Need { Nothing, EntryNumber, BlockNumber } need = Need::Nothing;
    std::string raw;
    while (tokens >> raw) {
        if (raw.size() > kMaxListToken) {
            list.problem = LineProblem(line, "has a token longer than " + std::to_string(kMaxListToken) +
                                                 " characters: \"" + raw.substr(0, kMaxListToken) + "...\"");
            return false;
        }
        const std::size_t marker = raw.find(kEntryMarker);
        if (marker != std::string::npos) {
            if (need != Need::Nothing) {
                break;  // an entry without its block number
            }
            const std::string joined =
                WithoutColons(std::string_view(raw).substr(marker + kEntryMarker.size()));
            need = joined.empty() ? Need::EntryNumber : Need::BlockNumber;
            continue;
        }
        const std::string token = WithoutColons(raw);
        if (token.empty() || need == Need::Nothing) {
            continue;  // a separator, or words outside an entry
        }
        if (need == Need::EntryNumber) {
            need = Need::BlockNumber;
            continue;
        }
        if (!IsBlockNumber(token)) {
            list.problem = LineProblem(line, "has \"" + token + "\" where the block number should be");
            return false;
        }
        list.blocks.push_back(token);
        list.lines.push_back(line);
        need = Need::Nothing;
    }
    if (need != Need::Nothing) {
        list.problem = LineProblem(line, "has a \"No.\" entry without a block number");
        return false;
    }
    return true;
}

}  // namespace

BadBlockList ReadBadBlockList(std::istream& in) {
    BadBlockList list;
    std::string text;
    for (std::size_t line = 1; std::getline(in, text); ++line) {
        if (!ReadListLine(text, line, list)) {
            return list;
        }
    }
    return list;
}

void RunMarkBad(Context& ctx) {
    devcmd::OutputSink& out = ctx.out;
    const std::string& name = ctx.words[kFirstValue];
    std::ifstream file(name);
    if (!file.is_open()) {
        out.Printf("The file %s was not opened\n", name.c_str());
        ctx.Fail();
        return;
    }
    out.Printf("The file %s was opened\n", name.c_str());
    // The whole list is read before any block is marked: a damaged list marks nothing.
    const BadBlockList list = ReadBadBlockList(file);
    if (!list.problem.empty()) {
        out.Printf("\nThe list %s is refused, no block was marked: %s\n", name.c_str(), list.problem.c_str());
        ctx.Fail();
        return;
    }

    if (!RequestFlashParams(ctx, ctx.ReadBuffer.span())) {
        return;
    }
    const records::FlashParams params(ctx.ReadBuffer.data);
    const auto last = static_cast<std::uint16_t>(params.maxPhySectors() - 1);
    out.Printf(",Max_SB=%8x", last);
    if (params.maxPhySectors() == 0 || params.maxLogSectors() == 0) {
        out.Write("\nFlash parameters without a block size: no block was marked.\n");
        ctx.Fail();
        return;
    }
    const std::uint32_t flashBlocks = std::uint32_t{params.MAXChip()} * params.MAXZone() * params.MAXBlock();
    for (std::size_t i = 0; i < list.blocks.size(); ++i) {
        if (records::ReadHexNumber(list.blocks[i]) >= flashBlocks) {
            out.Printf(
                "\nThe list %s is refused, no block was marked: line %zu names block %s, the flash has %x "
                "blocks.\n",
                name.c_str(), list.lines[i], list.blocks[i].c_str(), flashBlocks);
            ctx.Fail();
            return;
        }
    }
    for (const std::string& block : list.blocks) {
        out.Printf("\nMarkbad Block %8s", block.c_str());
        ctx.StartAddr = static_cast<std::uint32_t>(records::ReadHexNumber(block)) * params.maxLogSectors();
        out.Printf(",StartAddr=%8x", ctx.StartAddr);
        devcmd::ContinueRegardless(devcmd::MarkBadBlock(ctx.dev, ctx.StartAddr, 1),
                                   "counted in failedRequests; SucceedIfAnswered judges the run");
        ctx.StartAddr += last;  // the block's last sector
        out.Printf(",StartAddr=%8x", ctx.StartAddr);
        devcmd::ContinueRegardless(devcmd::MarkBadBlock(ctx.dev, ctx.StartAddr, 1),
                                   "counted in failedRequests; SucceedIfAnswered judges the run");
    }
    ctx.SucceedIfAnswered();
}

}  // namespace tamflash
