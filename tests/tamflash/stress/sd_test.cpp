// "-TSD": the card test with no card reader, one card, two cards, and its failures.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "devcmd/commands.h"
#include "tamflash/stress/stress_commands.h"
#include "tamflash/stress/stress_testable.h"
#include "tests/support/failing_requests.h"
#include "tests/tamflash/memory/memory_drive.h"

namespace {

using Bench = memtest::MemoryDrive;
using memtest::Bytes;
using ::testing::HasSubstr;

// A card reader with one or two cards, both initialised; the second slot 8 bits wide.
sim::DriveConfig CardReader(int count, std::uint32_t capacity1 = 0x00100000,
                            std::uint32_t capacity2 = 0x00200000) {
    sim::DriveConfig config;
    config.model = sim::ControllerModel::R740;
    config.cardSectors = {capacity1};
    if (count == 2)
        config.cardSectors.push_back(capacity2);
    return config;
}

void EightBitSecondSlot(Bench& bench) {
    bench.xdata[0x0120] = 0x02;
}

class SdTest : public ::testing::Test {
  protected:
    // A drive with `count` cards in place of the one without a reader.
    void Cards(int count) {
        bench = std::make_unique<Bench>(std::vector<std::string>{"tf", "f:", "-TSD"}, CardReader(count));
        EightBitSecondSlot(*bench);
    }

    std::vector<const testsupport::SentRequest*> CardRequests(std::uint8_t op) const {
        std::vector<const testsupport::SentRequest*> found;
        for (const auto& r : bench->volume.sent)
            if (r.cdb[0] == 0xE0 && r.cdb[1] == op)
                found.push_back(&r);
        return found;
    }

    std::unique_ptr<Bench> bench = std::make_unique<Bench>(std::vector<std::string>{"tf", "f:", "-TSD"});
};

TEST_F(SdTest, WithoutACardReaderTheCascadeGoesOnSilently) {
    EXPECT_TRUE(tamflash::RunSdTest(bench->ctx));
    EXPECT_EQ(bench->Names(), std::vector<std::string>{"ReadXdata 1080"});
    EXPECT_EQ(bench->Text(), "");
}

TEST_F(SdTest, OneCardIsTestedTenTimesAndTheCascadeGoesOn) {
    Cards(1);
    EXPECT_TRUE(tamflash::RunSdTest(bench->ctx));
    const auto writes = CardRequests(2);
    const auto reads = CardRequests(1);
    ASSERT_EQ(writes.size(), 10u);
    ASSERT_EQ(reads.size(), 10u);
    for (std::size_t i = 0; i < writes.size(); ++i) {
        EXPECT_EQ(writes[i]->cdb[9], 1);
        EXPECT_EQ(writes[i]->cdb[8], 1);
        EXPECT_LT(devcmd::Be32(&writes[i]->cdb[2]), 0x00100000u);
        EXPECT_EQ(devcmd::Be32(&reads[i]->cdb[2]), devcmd::Be32(&writes[i]->cdb[2]));
        EXPECT_EQ(writes[i]->dataOut[0x1FF], 0xFF);  // pattern byte i = i mod 256
    }
    // The LBAs come from the generator seeded with the time of the test.
    tamflash::LaggedGenerator reference(tamflash::SystemRingAllocator());
    reference.Seed(static_cast<std::uint32_t>(bench->clock.wall));
    EXPECT_EQ(devcmd::Be32(&writes[0]->cdb[2]), reference.Next() % 0x00100000u);
    char firstPass[64];
    std::snprintf(firstPass, sizeof firstPass, "\nSD1 0 LBA = %x Sector = 1",
                  devcmd::Be32(&writes[0]->cdb[2]));
    const std::string& text = bench->Text();
    EXPECT_THAT(text,
                ::testing::StartsWith("\nSD1 Init OK!!\nBusWidth = 4 bit \nSD1 Capacity = 512 MBytes "));
    EXPECT_THAT(text, HasSubstr(firstPass));
    EXPECT_THAT(text, HasSubstr("\nSD1 9 LBA = "));
    EXPECT_THAT(text, ::testing::EndsWith("\nSD1 TEST OK !!!"));
}

TEST_F(SdTest, TwoCardsAreTestedEachInItsOwnSlotAndTheCommandEnds) {
    Cards(2);
    EXPECT_FALSE(tamflash::RunSdTest(bench->ctx));
    const auto writes = CardRequests(2);
    ASSERT_EQ(writes.size(), 20u);
    for (std::size_t i = 10; i < 20; ++i) {
        EXPECT_EQ(writes[i]->cdb[9], 2);
        EXPECT_LT(devcmd::Be32(&writes[i]->cdb[2]), 0x00200000u);
    }
    // Each pattern is on its card, read back beside the test.
    devcmd::NullSink sideOut;
    devcmd::Device side;
    side.volume = &bench->bench.volume;
    side.out = &sideOut;
    for (const auto* w : writes) {
        Bytes onCard(512);
        ASSERT_TRUE(devcmd::SDRead(side, devcmd::Be32(&w->cdb[2]), 1, w->cdb[9], onCard));
        EXPECT_EQ(onCard, w->dataOut);
    }
    const std::string& text = bench->Text();
    EXPECT_THAT(
        text, HasSubstr("\nSD1 TEST OK !!!\nSD2 Init OK!!\nBusWidth = 8 bit \nSD2 Capacity = 1024 MBytes "));
    EXPECT_THAT(text, ::testing::EndsWith("\nSD2 TEST OK !!!"));
}

TEST_F(SdTest, AThirtyTwoGiBCardReports32768MBytes) {
    Cards(1);
    devcmd::PutBe32(&bench->xdata[0x8424], 0x04000000);  // what a 32 GiB card reports
    tamflash::RunSdTest(bench->ctx);
    EXPECT_THAT(bench->Text(), HasSubstr("\nSD1 Capacity = 32768 MBytes "));
}

TEST_F(SdTest, BusWidthCodesAreShown) {
    const std::pair<std::uint8_t, const char*> codes[] = {
        {0x00, "\nBusWidth = 1 bit "}, {0x80, "\nBusWidth = 8 bit "}, {0xC0, "\nBusWidth = ERROR "}};
    for (const auto& [bits, line] : codes) {
        Bench run({"tf", "f:", "-TSD"}, CardReader(1));
        run.xdata[0x0100] = bits;
        tamflash::RunSdTest(run.ctx);
        EXPECT_THAT(run.Text(), HasSubstr(line));
    }
}

TEST_F(SdTest, ACardThatNeverInitialisesEndsAfterTheTimeLimit) {
    Cards(1);
    bench->xdata[0x47F5] = 0x00;
    const std::uint32_t start = bench->clock.now;
    EXPECT_FALSE(tamflash::RunSdTest(bench->ctx));
    EXPECT_GE(bench->clock.now - start, tamflash::kCardInitLimitMs);
    EXPECT_LT(bench->clock.now - start, tamflash::kCardInitLimitMs + 2 * tamflash::kCardInitPollMs);
    EXPECT_EQ(bench->Text(), "\nSD1 Init timeout: the card did not get ready within 10 s");
    EXPECT_TRUE(CardRequests(2).empty());
}

TEST_F(SdTest, ACardThatGetsReadyLateIsTested) {
    Cards(1);
    int polls = 0;
    bench->volume.alterReply = [&](const testsupport::SentRequest& r, std::span<std::uint8_t> page) {
        if (testsupport::RequestLine(r) == "ReadXdata 47F5" && polls++ < 5)
            page[0] = 0;
    };
    EXPECT_TRUE(tamflash::RunSdTest(bench->ctx));
    EXPECT_EQ(CardRequests(2).size(), 10u);
}

TEST_F(SdTest, AnUnavailableCapacityEndsTheCommand) {
    for (const std::uint32_t capacity : {0xFFFFFFFFu, 0u}) {
        Bench run({"tf", "f:", "-TSD"}, CardReader(1));
        devcmd::PutBe32(&run.xdata[0x8424], capacity);  // no capacity from the card
        EXPECT_FALSE(tamflash::RunSdTest(run.ctx));
        EXPECT_THAT(run.Text(), ::testing::EndsWith("\nRead Capacity Error "));
        EXPECT_TRUE(run.Count("SD") == 0);
    }
}

TEST_F(SdTest, AFailedCapacityRequestEndsTheCommandWithoutUsingAnOlderReply) {
    for (const auto how : {testsupport::Failure::Platform, testsupport::Failure::CheckCondition}) {
        Bench run({"tf", "f:", "-TSD"}, CardReader(1));
        // The bus width reply before it would read as a capacity of 512 GiB.
        devcmd::PutBe32(&run.xdata[0x0100], 0x40000000);
        testsupport::FailRequestsWhere(
            run.volume,
            [](const testsupport::SentRequest& r) { return testsupport::RequestLine(r) == "ReadXdata 8424"; },
            how);
        EXPECT_FALSE(tamflash::RunSdTest(run.ctx));
        EXPECT_THAT(run.Text(), HasSubstr("\nRead Capacity Error \nSD1: the capacity request failed"));
        EXPECT_THAT(run.Text(), ::testing::Not(HasSubstr("Capacity = ")));
        EXPECT_EQ(run.Count("SD"), 0u);
    }
}

TEST_F(SdTest, AFailedRegisterReadEndsTheCommand) {
    for (const char* request : {"ReadXdata 1080", "ReadXdata 4636", "ReadXdata 47F5", "ReadXdata 100"}) {
        Bench run({"tf", "f:", "-TSD"}, CardReader(2));
        testsupport::FailRequestsWhere(
            run.volume,
            [request](const testsupport::SentRequest& r) { return testsupport::RequestLine(r) == request; },
            testsupport::Failure::Platform);
        EXPECT_FALSE(tamflash::RunSdTest(run.ctx)) << request;
        EXPECT_THAT(run.Text(), HasSubstr("could not be read: the card test stops")) << request;
        EXPECT_EQ(run.Count("SD"), 0u) << request;
    }
}

TEST_F(SdTest, TheFirstDifferenceEndsTheCommand) {
    Cards(2);
    bench->volume.alterReply = [](const testsupport::SentRequest& r, std::span<std::uint8_t> data) {
        if (testsupport::RequestName(r) == "SDRead")
            data[0x42] = 0x00;
    };
    EXPECT_FALSE(tamflash::RunSdTest(bench->ctx));
    EXPECT_EQ(CardRequests(2).size(), 1u);
    EXPECT_THAT(bench->Text(), ::testing::EndsWith("\ncmp error 42 42 0 "));
}

}  // namespace
