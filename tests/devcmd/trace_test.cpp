// The request trace written when DEVCMD_TRACE names a file (set by the test's environment).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "devcmd/commands.h"
#include "devcmd/viewer_io.h"
#include "tests/support/fake_volume.h"

namespace {

std::vector<nlohmann::json> ReadTrace() {
    std::vector<nlohmann::json> lines;
    std::ifstream in(std::getenv("DEVCMD_TRACE"));
    std::string line;
    while (std::getline(in, line)) {
        lines.push_back(nlohmann::json::parse(line));
    }
    return lines;
}

TEST(RequestTrace, OneLinePerRequestMatchingTheTable) {
    ASSERT_NE(std::getenv("DEVCMD_TRACE"), nullptr);
    std::remove(std::getenv("DEVCMD_TRACE"));
    testsupport::FakeVolume volume;
    devcmd::StringSink out;
    devcmd::Device d;
    d.volume = &volume;
    d.out = &out;
    d.sectorSize = 4096;
    std::vector<std::uint8_t> buffer(4096, 0);
    volume.replies.push_back({true, 0, 0, {}, std::vector<std::uint8_t>(4096, 0xAB)});
    devcmd::ContinueRegardless(devcmd::ReadPHYSectors(d, 0x1000, 1, buffer, false),
                               "the test checks the trace");
    volume.replies.push_back({false, 5, 0, {}, {}});
    std::uint8_t dest[8];
    devcmd::ContinueRegardless(devcmd::Send(devcmd::viewer::GetChipID(), dest, volume),
                               "the test checks the trace");

    const auto lines = ReadTrace();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["cdb"], "F8 00 00 00 10 00 00 00 01 00");
    EXPECT_EQ(lines[0]["kind"], "direct");
    EXPECT_EQ(lines[0]["dir"], "in");
    EXPECT_EQ(lines[0]["len"], 4096);
    EXPECT_EQ(lines[0]["timeout"], 20);
    EXPECT_EQ(lines[0]["sense"], 0);
    EXPECT_EQ(lines[0]["ok"], true);
    EXPECT_EQ(lines[0]["status"], 0);
    EXPECT_EQ(lines[0]["head"], "AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB");
    EXPECT_EQ(lines[1]["cdb"], "FD 10 00 00 00 00 00 00 00 00");
    EXPECT_EQ(lines[1]["kind"], "buffered");
    EXPECT_EQ(lines[1]["ok"], false);
    EXPECT_EQ(lines[1]["head"], "");
}

// A viewer request's failure reads in the trace as what happened, the sense decoded by name.
TEST(RequestTrace, EveryLineSaysWhatBecameOfTheRequest) {
    ASSERT_NE(std::getenv("DEVCMD_TRACE"), nullptr);
    std::remove(std::getenv("DEVCMD_TRACE"));
    testsupport::FakeVolume volume;
    testsupport::Reply unrecovered;
    unrecovered.scsiStatus = 2;
    unrecovered.sense = {0x70, 0, 0x03, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x11, 0};
    testsupport::Reply notReady;
    notReady.scsiStatus = 2;
    notReady.sense = {0x70, 0, 0x02, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x3A, 0};
    volume.replies = {
        {true, 0, 0, {}, std::vector<std::uint8_t>(5, 1)}, unrecovered, notReady, {false, 5, 0, {}, {}}};
    std::uint8_t id[5];
    std::vector<std::uint8_t> sectors(2048);
    std::uint8_t capacity[8];
    for (int i = 0; i < 2; ++i) {
        devcmd::ContinueRegardless(devcmd::Send(devcmd::viewer::GetChipID(), id, volume),
                                   "the test checks the trace");
    }
    devcmd::ContinueRegardless(
        devcmd::Send(devcmd::viewer::ReadPHYSectors(0, 2048, 2048), sectors.data(), volume),
        "the test checks the trace");
    devcmd::ContinueRegardless(devcmd::Send(devcmd::viewer::ReadCapacity(), capacity, volume),
                               "the test checks the trace");

    const auto lines = ReadTrace();
    ASSERT_EQ(lines.size(), 4u);
    const char* expected[] = {
        "(none)",
        "CHECK CONDITION: MEDIUM ERROR, UNRECOVERED READ ERROR (ASC 11h ASCQ 00h)",
        "CHECK CONDITION: NOT READY, MEDIUM NOT PRESENT (ASC 3Ah ASCQ 00h)",
        "no answer (error 5)",
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].value("outcome", "(none)"), expected[i]) << lines[i].dump();
    }
    EXPECT_EQ(lines[1]["sense"]["key"], "MEDIUM ERROR");
}

}  // namespace
