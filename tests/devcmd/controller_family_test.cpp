// The family test both programs apply to an INQUIRY reply: the model tag runs from byte 36 to the
// first zero byte or the end of the reply, whatever its length.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devcmd/controller_family.h"

namespace {

std::vector<std::uint8_t> Reply(std::size_t length, const std::string& tag) {
    std::vector<std::uint8_t> reply(length, 0);
    std::copy(tag.begin(), tag.end(), reply.begin() + 36);
    return reply;
}

TEST(ControllerFamily, ModelCodeFromTheTagOfShortAndLongReplies) {
    struct Case {
        std::size_t length;
        std::string tag;
        std::optional<std::uint16_t> code;
    };
    const Case cases[] = {
        {80, "RtffR715A0AA1100", 0x715},                   // the console tool's 80-byte reply
        {180, "RtffR715A0AAR712", 0x715},                  // R715 is tested before R712
        {80, std::string("Rtff\0R713", 9), std::nullopt},  // the tag ends at the first zero
        {44, "RtffR71", std::nullopt},                     // cut off by the end of the reply
        {48, "xxRtff0740xx", 0x740},                       // a tag filling the reply up to its last byte
        {80, "R715A0AA1100", std::nullopt},                // no family mark
        {80, "2.5+", std::nullopt},                        // an ordinary disk
        {36, "", std::nullopt},                            // no tag at all
    };
    for (const Case& c : cases) {
        EXPECT_EQ(devcmd::FamilyModelCode(Reply(c.length, c.tag)), c.code) << c.tag << " in " << c.length;
    }
}

}  // namespace
