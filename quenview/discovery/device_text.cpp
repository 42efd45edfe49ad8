#include "quenview/discovery/device_text.h"

#include <cwchar>
#include <type_traits>

namespace quenview {

namespace {

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

bool IsControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// The characters of the bytes in the system's 8-bit code page.
std::u32string Decode(std::string_view bytes) {
    std::u32string text;
#if defined(_WIN32)
    // The C runtime's multibyte locale is the ANSI code page once the program selected it; in
    // the "C" locale (a bench) every byte is its own Latin-1 character.
    std::mbstate_t state{};
    std::size_t i = 0;
    while (i < bytes.size()) {
        wchar_t wide = 0;
        std::size_t used = std::mbrtowc(&wide, bytes.data() + i, bytes.size() - i, &state);
        if (used == static_cast<std::size_t>(-1) || used == static_cast<std::size_t>(-2)) {
            text.push_back(U'?');  // a byte the code page has no character for
            state = std::mbstate_t{};
            ++i;
            continue;
        }
        text.push_back(static_cast<char32_t>(static_cast<std::make_unsigned_t<wchar_t>>(wide)));
        i += used == 0 ? 1 : used;
    }
#else
    for (const char byte : bytes) {
        text.push_back(static_cast<unsigned char>(byte));
    }
#endif
    return text;
}

}  // namespace

std::string DeviceTextUtf8(std::string_view bytes) {
    std::string out;
    for (const char32_t c : Decode(bytes)) {
        AppendUtf8(out, c);
    }
    return out;
}

std::string PrintableDeviceText(std::string_view bytes) {
    std::string out;
    for (const char32_t c : Decode(bytes)) {
        AppendUtf8(out, IsControl(c) ? U'?' : c);
    }
    return out;
}

std::string PrintableUtf8(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = lead < 0x80             ? 1
                                   : (lead & 0xE0) == 0xC0 ? 2
                                   : (lead & 0xF0) == 0xE0 ? 3
                                   : (lead & 0xF8) == 0xF0 ? 4
                                                           : 0;
        char32_t c = length == 1   ? lead
                     : length == 2 ? (lead & 0x1F)
                     : length == 3 ? (lead & 0x0F)
                                   : (lead & 0x07);
        bool valid = length != 0 && i + length <= utf8.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            valid = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        if (!valid) {
            out.push_back('?');
            ++i;
            continue;
        }
        AppendUtf8(out, IsControl(c) ? U'?' : c);
        i += length;
    }
    return out;
}

}  // namespace quenview
