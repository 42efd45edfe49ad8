// The one judgement of a reply: answered, no answer, CHECK CONDITION with decoded sense, and the
// reply reachable only through an answered outcome.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "devcmd/commands.h"
#include "devcmd/viewer_io.h"
#include "tests/support/fake_volume.h"

namespace {

using devcmd::RequestOutcome;

struct OutcomeFixture {
    testsupport::FakeVolume volume;
    devcmd::StringSink out;
    devcmd::Device d;
    std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(4096, 0);
    OutcomeFixture() {
        d.volume = &volume;
        d.out = &out;
        d.sectorSize = 2048;
    }
};

std::vector<std::uint8_t> FixedSense(std::uint8_t key, std::uint8_t asc, std::uint8_t ascq) {
    std::vector<std::uint8_t> sense(18, 0);
    sense[0] = 0x70;
    sense[2] = key;
    sense[7] = 10;
    sense[12] = asc;
    sense[13] = ascq;
    return sense;
}

TEST(RequestOutcome, EachWayARequestEnds) {
    OutcomeFixture f;
    f.volume.replies.push_back({true, 0, 0, {}, std::vector<std::uint8_t>(2048, 0x5A)});
    const RequestOutcome good = devcmd::ReadPHYSectors(f.d, 0, 1, f.buffer, false);
    ASSERT_TRUE(good);
    EXPECT_EQ(good.Reply().size(), 2048u);
    EXPECT_EQ(good.Reply()[0], 0x5A);

    f.volume.replies.push_back({false, 31, 0, {}, {}});
    const RequestOutcome lost = devcmd::ReadPHYSectors(f.d, 0, 1, f.buffer, false);
    EXPECT_EQ(lost.kind(), RequestOutcome::Kind::NoAnswer);
    EXPECT_FALSE(lost.Delivered());
    EXPECT_EQ(lost.PlatformError(), 31u);
    EXPECT_THROW((void)lost.Reply(), devcmd::UnansweredReply);

    f.volume.replies.push_back({true, 0, 2, FixedSense(0x07, 0x27, 0x00), {}});
    const RequestOutcome refused = devcmd::WritePHYSectors(f.d, 0, 1, f.buffer);
    EXPECT_EQ(refused.kind(), RequestOutcome::Kind::CheckCondition);
    EXPECT_TRUE(refused.Delivered());
    ASSERT_TRUE(refused.HasSense());
    EXPECT_EQ(refused.SenseData().key, devcmd::kSenseKeyDataProtect);
    EXPECT_EQ(refused.SenseData().asc, devcmd::kAscWriteProtected);
    EXPECT_TRUE(refused.IsRefusal());
    EXPECT_EQ(refused.Describe(), "CHECK CONDITION: DATA PROTECT, WRITE PROTECTED (ASC 27h ASCQ 00h)");
    EXPECT_THROW((void)refused.Reply(), devcmd::UnansweredReply);

    f.volume.replies.push_back({true, 0, 2, FixedSense(0x03, 0x0C, 0x00), {}});
    const RequestOutcome programFailed = devcmd::WritePHYSectors(f.d, 0, 1, f.buffer);
    EXPECT_FALSE(programFailed.IsRefusal());  // a failed program of that block, not a refusal
    EXPECT_EQ(programFailed.Describe(), "CHECK CONDITION: MEDIUM ERROR, WRITE ERROR (ASC 0Ch ASCQ 00h)");

    // A buffer too short for the transfer: nothing sent.
    const RequestOutcome notSent = devcmd::ReadPHYSectors(f.d, 0, 4, f.buffer, false);
    EXPECT_EQ(notSent.kind(), RequestOutcome::Kind::NotSent);
    EXPECT_EQ(f.volume.sent.size(), 4u);
}

TEST(RequestOutcome, SenseInAnotherFormatIsNotDecoded) {
    devcmd::Sense sense;
    const std::array<std::uint8_t, 18> descriptor{0x72, 0x07, 0x27};
    EXPECT_FALSE(devcmd::DecodeFixedSense(descriptor, sense));
    const std::array<std::uint8_t, 8> shortSense{0x70, 0, 0x07};
    EXPECT_FALSE(devcmd::DecodeFixedSense(shortSense, sense));
    EXPECT_EQ(devcmd::SenseKeyName(0x0C), "sense key 0Ch");
    EXPECT_EQ(devcmd::AdditionalSenseName(0x99, 0x01), "ASC 99h ASCQ 01h");
}

TEST(RequestOutcome, TheViewerSendsThroughTheSameJudgement) {
    testsupport::FakeVolume volume;
    volume.replies.push_back({true, 0, 2, FixedSense(0x02, 0x3A, 0x00), {}});
    std::array<std::uint8_t, 8> capacity{};
    const RequestOutcome o = devcmd::Send(devcmd::viewer::ReadCapacity(), capacity.data(), volume);
    EXPECT_EQ(o.kind(), RequestOutcome::Kind::CheckCondition);
    EXPECT_EQ(o.Describe(), "CHECK CONDITION: NOT READY, MEDIUM NOT PRESENT (ASC 3Ah ASCQ 00h)");
}

}  // namespace
