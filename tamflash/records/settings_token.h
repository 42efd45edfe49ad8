#pragma once
// Tokens of the settings text files: maximal runs of non-whitespace characters.
#include <cstddef>
#include <istream>
#include <string>

namespace tamflash::records {

// A token holds at most this many characters (the settings files were always written for a
// 52-byte token buffer).
inline constexpr std::size_t kMaxTokenLength = 51;

struct SettingsToken {
    std::string text;      // the token (of an overlong one, its first few thousand characters)
    bool tooLong = false;  // the token has more characters than a token may hold
};

// Reads the next token; false at the end of the stream. A longer token is read whole and
// flagged: it is not a setting, but whether it names a key decides if it is reported.
bool ReadSettingsToken(std::istream& in, SettingsToken& token);

}  // namespace tamflash::records
