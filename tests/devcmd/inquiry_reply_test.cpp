// The one writer of the INQUIRY version text, as the three printouts call it.
#include "devcmd/inquiry_reply.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using devcmd::inquiry::kVersionText;
using devcmd::inquiry::kVersionTextEnd;

std::vector<std::uint8_t> Reply(const std::string& versionText, std::size_t size = 80) {
    std::vector<std::uint8_t> reply(size, 0);
    for (std::size_t i = 0; i < versionText.size() && kVersionText + i < size; ++i) {
        reply[kVersionText + i] = static_cast<std::uint8_t>(versionText[i]);
    }
    return reply;
}

struct VersionTextCase {
    const char* what;
    std::size_t replySize;
    std::size_t first;
    std::size_t end;
    const char* gap;
    std::string expected;
};

TEST(InquiryVersionText, GroupsOfFourFromTheFirstByteWritten) {
    const std::string text = "R715Rtff0715A0AA";
    const VersionTextCase cases[] = {
        {"whole text with gaps", 80, kVersionText, kVersionTextEnd, " ", "R715 Rtff 0715 A0AA"},
        {"whole text without gaps", 80, kVersionText, kVersionTextEnd, "", "R715Rtff0715A0AA"},
        {"first group only", 80, kVersionText, kVersionText + 4, " ", "R715"},
        {"the last three groups", 80, kVersionText + 4, kVersionTextEnd, " ", "Rtff 0715 A0AA"},
        {"a reply that ends inside the text", 42, kVersionText, kVersionTextEnd, " ", "R715 Rt"},
    };
    for (const VersionTextCase& c : cases) {
        devcmd::StringSink out;
        devcmd::inquiry::WriteVersionText(out, Reply(text, c.replySize), c.first, c.end, c.gap);
        EXPECT_EQ(out.Text(), c.expected) << c.what;
    }
}

TEST(InquiryVersionText, ZeroBytesAreWrittenAsThemselves) {
    devcmd::StringSink out;
    devcmd::inquiry::WriteVersionText(out, Reply(std::string("1.00\0\0\0\0", 8)), kVersionText,
                                      kVersionTextEnd, "");
    EXPECT_EQ(out.Text(), std::string("1.00", 4) + std::string(12, '\0'));
}

}  // namespace
