// The viewer's send routines: record choice by length, untouched destination, direction.
#include <gtest/gtest.h>

#include <vector>

#include "devcmd/viewer_io.h"
#include "tests/support/fake_volume.h"

namespace {

using platform::RecordKind;
using Bytes = std::vector<std::uint8_t>;

TEST(IssueCommandIn, RecordKindByLength) {
    for (std::uint32_t length : {0u, 1u, 511u, 512u, 4096u}) {
        testsupport::FakeVolume volume;
        std::vector<std::uint8_t> dest(4096);
        const std::uint8_t cdb[10] = {0xF8};
        EXPECT_TRUE(devcmd::IssueCommandIn(cdb, 10, length, 200, dest.data(), volume));
        ASSERT_EQ(volume.sent.size(), 1u);
        EXPECT_EQ(volume.sent[0].kind, length < 512 ? RecordKind::Buffered : RecordKind::Direct) << length;
        EXPECT_EQ(volume.sent[0].length, length);
        EXPECT_EQ(volume.sent[0].senseLength, 24);
        EXPECT_TRUE(volume.sent[0].dataIn);
    }
}

TEST(IssueCommandIn, BufferedReplyCopiedOnSuccessOnly) {
    testsupport::FakeVolume volume;
    Bytes dest(16, 0xEE);
    const std::uint8_t cdb[6] = {0x12, 0, 0, 0, 0xB4, 0};
    volume.replies.push_back({true, 0, 0, {}, Bytes(16, 0x11)});
    EXPECT_TRUE(devcmd::IssueCommandIn(cdb, 6, 16, 20, dest.data(), volume));
    EXPECT_EQ(dest, Bytes(16, 0x11));

    dest.assign(16, 0xEE);
    volume.replies.push_back({true, 0, 2, {0x70}, Bytes(16, 0x22)});
    EXPECT_FALSE(devcmd::IssueCommandIn(cdb, 6, 16, 20, dest.data(), volume));
    EXPECT_EQ(dest, Bytes(16, 0xEE));

    volume.replies.push_back({false, 5, 0, {}, {}});
    EXPECT_FALSE(devcmd::IssueCommandIn(cdb, 6, 16, 20, dest.data(), volume));
    EXPECT_EQ(dest, Bytes(16, 0xEE));
}

TEST(IssueCommandOut, AlwaysDirectOut) {
    testsupport::FakeVolume volume;
    Bytes source(512, 0x5A);
    const auto req = devcmd::viewer::WriteXdata(0x004C, 0x12, 1);
    EXPECT_TRUE(devcmd::Send(req, source.data(), volume));
    ASSERT_EQ(volume.sent.size(), 1u);
    EXPECT_EQ(volume.sent[0].kind, RecordKind::Direct);
    EXPECT_FALSE(volume.sent[0].dataIn);
    EXPECT_EQ(volume.sent[0].length, 512u);
    EXPECT_EQ(volume.sent[0].cdb, (Bytes{0xFD, 0, 1, 0x00, 0x4C, 0x12, 3, 0, 1, 0}));
    EXPECT_EQ(volume.sent[0].timeout, 2000u);
}

TEST(ViewerRequests, TableRows) {
    struct Case {
        devcmd::ViewerRequest req;
        Bytes cdb;
        std::uint32_t length;
        std::uint32_t timeout;
    };
    const Case cases[] = {
        {devcmd::viewer::Inquiry(), {0x12, 0, 0, 0, 0xB4, 0}, 180, 20},
        {devcmd::viewer::ReadCapacity(), {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 8, 2},
        {devcmd::viewer::ReadXdata(0x01412F, 0x200),
         {0xFD, 0, 0, 0x41, 0x2F, 0xFF, 0x01, 0x02, 0x00, 0},
         512,
         2000},
        {devcmd::viewer::StatusFD02(), {0xFD, 2, 0, 0, 0, 0}, 1, 2},
        {devcmd::viewer::TurnOnISP2(), {0xFD, 6, 7, 1, 0, 0, 0, 0, 0, 0}, 0, 20000},
        {devcmd::viewer::GetChipID(), {0xFD, 0x10, 0, 0, 0, 0, 0, 0, 0, 0}, 5, 2},
        {devcmd::viewer::PrepareCodeLoad(), {0xFD, 0x14, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 20000},
        {devcmd::viewer::GetPhyInquiry(), Bytes{0xF2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 34, 2},
        {devcmd::viewer::StatusF3(), {0xF3, 0, 0, 0, 0, 0}, 1, 2},
        {devcmd::viewer::ReadPHYSectors(0x00102030, 4096, 2048),
         {0xF8, 0, 0, 0x10, 0x20, 0x30, 0, 0, 2, 0},
         4096,
         200},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Bytes(c.req.cdb.begin(), c.req.cdb.begin() + c.req.cdbLength), c.cdb);
        EXPECT_EQ(c.req.length, c.length);
        EXPECT_EQ(c.req.timeout, c.timeout);
        EXPECT_FALSE(c.req.out);
    }
}

}  // namespace
