#include "tamflash/records/settings_token.h"

namespace tamflash::records {

namespace {

// How much of an overlong token is kept to look for keys in: far beyond any setting, small
// enough that a binary file read by mistake costs nothing.
constexpr std::size_t kKeptTokenLength = 4096;

bool IsSeparator(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

bool ReadSettingsToken(std::istream& in, SettingsToken& token) {
    token.text.clear();
    token.tooLong = false;
    int c = in.get();
    while (c != std::char_traits<char>::eof() && IsSeparator(c)) {
        c = in.get();
    }
    if (c == std::char_traits<char>::eof()) {
        return false;
    }
    while (c != std::char_traits<char>::eof() && !IsSeparator(c)) {
        if (token.text.size() < kKeptTokenLength) {
            token.text.push_back(static_cast<char>(c));
        } else {
            token.tooLong = true;
        }
        c = in.get();
    }
    token.tooLong = token.tooLong || token.text.size() > kMaxTokenLength;
    return true;
}

}  // namespace tamflash::records
