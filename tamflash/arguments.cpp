#include "tamflash/arguments.h"

#include "tamflash/records/hex_number.h"

namespace tamflash {

bool HasWord(const Context& ctx, std::size_t index) {
    return index < ctx.WordCount();
}

std::uint16_t WordAsHex(const Context& ctx, std::size_t index) {
    return WordAsHexOr(ctx, index, 0);
}

std::uint16_t WordAsHexOr(const Context& ctx, std::size_t index, std::uint16_t fallback) {
    return HasWord(ctx, index) ? records::ReadHexNumber(ctx.words[index]) : fallback;
}

bool RequireWords(Context& ctx, std::size_t lastIndex, const char* usage) {
    if (HasWord(ctx, lastIndex)) {
        return true;
    }
    const char* program = HasWord(ctx, 0) ? ctx.words[0].c_str() : "tamflash";
    const char* drive = HasWord(ctx, 1) ? ctx.words[1].c_str() : "f:";
    const char* command = HasWord(ctx, 2) ? ctx.words[2].c_str() : "";
    ctx.out.Printf("\nMissing argument.  Usage: %s %s %s %s\n", program, drive, command, usage);
    return false;
}

}  // namespace tamflash
