#include "tamflash/records/hex_number.h"

namespace tamflash::records {

namespace {

// Digit value of one character. Characters that are not hexadecimal digits still give a value
// (the controller's settings files rely on nothing else, and nothing is rejected).
unsigned DigitValue(unsigned char c) {
    if (c <= '9') {
        return c - 0x30u;
    }
    if (c > 'F') {
        return c - 0x57u;
    }
    return c - 0x37u;
}

}  // namespace

std::uint16_t ReadHexNumber(std::string_view text) {
    std::uint16_t value = 0;
    for (const char ch : text) {
        if (ch == ',' || ch == 'h') {
            break;
        }
        value = static_cast<std::uint16_t>((value << 4) + DigitValue(static_cast<unsigned char>(ch)));
    }
    return value;
}

}  // namespace tamflash::records
