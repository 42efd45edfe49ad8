// The confirmation prompt and the helpers that read command values.
#include <gtest/gtest.h>

#include "spine_harness.h"
#include "tamflash/arguments.h"
#include "tamflash/prompt.h"

namespace {

struct PromptCase {
    std::string input;
    bool confirmed;
};

class PromptTest : public ::testing::TestWithParam<PromptCase> {};

TEST_P(PromptTest, OnlyAnUpperCaseYConfirmsAndExactlyOneCharacterIsRead) {
    const PromptCase& c = GetParam();
    spinetest::SpineRun run(c.input);
    EXPECT_EQ(tamflash::Confirm(run.ctx, "\nErase all blocks (Y/N)?"), c.confirmed);
    EXPECT_EQ(run.Output(), "\nErase all blocks (Y/N)?");
    // A second prompt reads the next character, not the rest of a line.
    if (c.input.size() > 1) {
        EXPECT_EQ(tamflash::Confirm(run.ctx, ""), c.input[1] == 'Y');
    }
}

INSTANTIATE_TEST_SUITE_P(Prompt, PromptTest,
                         ::testing::Values(PromptCase{"Y", true}, PromptCase{"y", false},
                                           PromptCase{"N", false}, PromptCase{"", false},
                                           PromptCase{"\n", false}, PromptCase{"YY", true},
                                           PromptCase{"yY", false}));

struct HexCase {
    std::string word;
    std::uint16_t value;
};

class WordAsHexTest : public ::testing::TestWithParam<HexCase> {};

TEST_P(WordAsHexTest, ReadsTheWordAsAHexadecimalNumber) {
    spinetest::SpineRun run;
    run.ctx.words = {"tf", "f:", "-5", GetParam().word};
    EXPECT_EQ(tamflash::WordAsHex(run.ctx, tamflash::kFirstValue), GetParam().value) << GetParam().word;
}

INSTANTIATE_TEST_SUITE_P(Arguments, WordAsHexTest,
                         ::testing::Values(HexCase{"1a", 0x1A}, HexCase{"1A", 0x1A}, HexCase{"12h34", 0x12},
                                           HexCase{"12,34", 0x12}, HexCase{"10000", 0},
                                           HexCase{"412Fh", 0x412F}, HexCase{"", 0}));

TEST(Arguments, AbsentWordsGiveZeroOrTheFallback) {
    spinetest::SpineRun run;
    run.ctx.words = {"tf", "f:", "-checkram", "1071"};
    EXPECT_TRUE(tamflash::HasWord(run.ctx, tamflash::kFirstValue));
    EXPECT_FALSE(tamflash::HasWord(run.ctx, tamflash::kSecondValue));
    EXPECT_EQ(tamflash::WordAsHex(run.ctx, tamflash::kSecondValue), 0);
    EXPECT_EQ(tamflash::WordAsHexOr(run.ctx, tamflash::kSecondValue, 0x200), 0x200);
    EXPECT_EQ(tamflash::WordAsHexOr(run.ctx, tamflash::kFirstValue, 0x200), 0x1071);
}

TEST(Arguments, AMissingRequiredWordPrintsTheUsageOfTheSwitch) {
    spinetest::SpineRun run;
    run.ctx.words = {"tf", "f:", "-checkram", "1071"};
    EXPECT_TRUE(tamflash::RequireWords(run.ctx, tamflash::kFirstValue, "Phy_addr Number"));
    EXPECT_EQ(run.Output(), "");
    EXPECT_FALSE(tamflash::RequireWords(run.ctx, tamflash::kSecondValue, "Phy_addr Number"));
    EXPECT_EQ(run.Output(), "\nMissing argument.  Usage: tf f: -checkram Phy_addr Number\n");
}

}  // namespace
