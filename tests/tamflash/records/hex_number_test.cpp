#include "tamflash/records/hex_number.h"

#include <gtest/gtest.h>

namespace {

using tamflash::records::ReadHexNumber;

struct HexCase {
    const char* text;
    std::uint16_t value;
};

void PrintTo(const HexCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class HexNumberTest : public ::testing::TestWithParam<HexCase> {};

TEST_P(HexNumberTest, ReadsAsTheSettingsAndCommandLineExpect) {
    EXPECT_EQ(ReadHexNumber(GetParam().text), GetParam().value) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Cases, HexNumberTest,
                         ::testing::Values(HexCase{"1a", 0x1A}, HexCase{"1A", 0x1A}, HexCase{"12h34", 0x12},
                                           HexCase{"12,34", 0x12}, HexCase{"10000", 0x0000},
                                           HexCase{"412F", 0x412F}, HexCase{"412f", 0x412F},
                                           HexCase{"412Fh", 0x412F}, HexCase{"", 0}, HexCase{",5", 0},
                                           HexCase{"h", 0}, HexCase{"FFFF", 0xFFFF},
                                           // Upper-case H is no stop: 'H' > 'F' gives 0x48 - 0x57.
                                           HexCase{"1H", static_cast<std::uint16_t>(0x10 + 0x48 - 0x57)},
                                           // "0x" is not a prefix: 'x' is a digit of 0x21.
                                           HexCase{"0x1", static_cast<std::uint16_t>(0x21 * 16 + 1)}));

}  // namespace
