// ProgramNorFlash in its three modes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "devcmd/commands.h"
#include "sim/code_image.h"
#include "tamflash/nor/nor_commands.h"
#include "tests/support/failing_requests.h"
#include "tests/tamflash/memory/memory_drive.h"

namespace {

using Bench = memtest::MemoryDrive;
using memtest::Bytes;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;

std::size_t Occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

Bytes SignaturePage() {
    Bytes page(512, 0);
    std::copy_n("USBD", 4, page.end() - 4);
    return page;
}

sim::DriveConfig WithNor() {
    sim::DriveConfig config;
    config.nor = true;
    return config;
}

// The command runs after the cascade turned ISP off: code RAM takes the service program.
void IspOff(Bench& drive) {
    drive.bench.Sim().Memory().ispMode = 1;
}

// Bank 1 of XDATA: where the NOR shows.
std::uint32_t NorAddress(const testsupport::SentRequest& r) {
    return static_cast<std::uint32_t>(r.cdb[6]) << 16 | devcmd::Be16(&r.cdb[3]);
}

class NorFlash : public ::testing::Test {
  protected:
    NorFlash() {
        dir.Write("W_NOR.bin", sim::BuildNorServiceImage());
        Program(memtest::Pattern(0x10000, 3));  // old contents, before the erase
        IspOff(bench);
    }

    // A device on the drive beside the command under test: its requests are not recorded.
    devcmd::Device Side() {
        devcmd::Device side;
        side.volume = &bench.bench.volume;
        side.settings = &bench.settings;
        side.out = &sideOut;
        return side;
    }
    devcmd::NullSink sideOut;
    // Programs the NOR with the service program loaded for the moment, as an earlier run left it.
    void Program(const Bytes& contents) {
        const auto service = sim::BuildNorServiceImage();
        std::copy(service.begin(), service.end(), bench.xdata.begin() + 0xF000);
        devcmd::Device side = Side();
        for (std::size_t at = 0; at < contents.size(); at += 512) {
            ASSERT_TRUE(devcmd::NOR_Write(side, static_cast<std::uint16_t>(at),
                                          std::span<const std::uint8_t>(&contents[at], 512)));
        }
        std::fill(bench.xdata.begin() + 0xF000, bench.xdata.end(), 0);
    }
    // The NOR as the drive holds it.
    Bytes Nor(std::size_t from, std::size_t n) {
        devcmd::Device side = Side();
        Bytes all(0x10000);
        for (std::size_t at = 0; at < all.size(); at += 512) {
            EXPECT_TRUE(devcmd::ReadXdata(side, static_cast<std::uint32_t>(0x10000 + at),
                                          std::span<std::uint8_t>(&all[at], 512), 0, false));
        }
        return {all.begin() + static_cast<std::ptrdiff_t>(from),
                all.begin() + static_cast<std::ptrdiff_t>(from + n)};
    }
    // NOR bytes that read back changed (XORed) through bank 1.
    void ReadBackWrong(std::shared_ptr<std::map<std::uint32_t, std::uint8_t>> flips) {
        bench.volume.alterReply = [flips](const testsupport::SentRequest& r, std::span<std::uint8_t> data) {
            if (testsupport::RequestName(r) != "ReadXdata" || r.cdb[6] == 0)
                return;
            for (std::size_t i = 0; i < data.size(); ++i) {
                if (auto it = flips->find((NorAddress(r) + i) & 0xFFFF); it != flips->end())
                    data[i] ^= it->second;
            }
        };
    }
    // NOR bytes an erase cannot clear: their cleared bits read back as the stuck value has them.
    void Stuck(std::map<std::uint32_t, std::uint8_t> stuck) {
        bench.volume.alterReply = [stuck](const testsupport::SentRequest& r, std::span<std::uint8_t> data) {
            if (testsupport::RequestName(r) != "ReadXdata" || r.cdb[6] == 0)
                return;
            for (std::size_t i = 0; i < data.size(); ++i) {
                if (auto it = stuck.find((NorAddress(r) + i) & 0xFFFF); it != stuck.end())
                    data[i] &= it->second;
            }
        };
    }
    std::vector<std::string> NorWrites() const {
        std::vector<std::string> writes;
        for (const auto& name : bench.Names())
            if (name.starts_with("NOR_Write"))
                writes.push_back(name);
        return writes;
    }

    memtest::WorkingDirectory dir;
    Bench bench{{"tf", "f:", "-nor"}, WithNor()};
};

TEST_F(NorFlash, AThousandByteImageWritesOnePageAndTheSignature) {
    const Bytes image = memtest::Pattern(1000, 5);
    dir.Write("us.bin", image);
    bench.xdata[0x1070] = 0x12;  // the ROM status bytes, shown as read
    bench.xdata[0x1071] = 0x00;

    EXPECT_TRUE(tamflash::ProgramNorFlash(bench.ctx, 0));

    EXPECT_EQ(NorWrites(), (std::vector<std::string>{"NOR_Write 0", "NOR_Write FE00"}));
    EXPECT_EQ(Nor(0, 512), Bytes(image.begin(), image.begin() + 512));
    EXPECT_EQ(Nor(512, 512), Bytes(512, 0xFF));  // the short last piece is not written
    EXPECT_EQ(Nor(0xFE00, 512), SignaturePage());
    // The service program went to code RAM first.
    EXPECT_EQ(bench.Count("WriteXdata F"), 8u);
    const auto service = sim::BuildNorServiceImage();
    EXPECT_TRUE(std::equal(bench.xdata.begin() + 0xF000, bench.xdata.end(), service.begin()));
    const std::string& text = bench.Text();
    EXPECT_THAT(text, ::testing::StartsWith(" open W_NOR.bin \nISP Bank 9 WriteXdata done\nNOR_RID\n"));
    EXPECT_THAT(text, HasSubstr(",mode=0\n"));
    EXPECT_THAT(text, HasSubstr("\rNOR_Erase f000,NOR_Erase Ok!!\n open us.bin \n\n0x1070=12,0\n"));
    EXPECT_THAT(text, HasSubstr(",NOR_Write start\rNOR_Write address=   0,i= 1"));
    EXPECT_THAT(
        text, HasSubstr("\nus.bin: the last 1e8 bytes do not fill a page and are not written\nNOR_Write ok"));
    EXPECT_THAT(text, EndsWith("\rReadXdata address=   0,,NOR_Write ok\n"));
}

TEST_F(NorFlash, ASixtyFourKiBImageLeavesItsLastPageToTheSignature) {
    const Bytes image = memtest::Pattern(0x10000, 7);
    dir.Write("us.bin", image);

    EXPECT_TRUE(tamflash::ProgramNorFlash(bench.ctx, 0));

    // Every page is programmed once: a second write over the image's last page would AND the
    // two, and the signature would not be there.
    const auto writes = NorWrites();
    ASSERT_EQ(writes.size(), 128u);
    EXPECT_EQ(writes[126], "NOR_Write FC00");
    EXPECT_EQ(writes[127], "NOR_Write FE00");
    EXPECT_EQ(Nor(0, 0xFE00), Bytes(image.begin(), image.begin() + 0xFE00));
    EXPECT_EQ(Nor(0xFE00, 512), SignaturePage());
    EXPECT_THAT(bench.Text(),
                HasSubstr("\nus.bin: the page at fe00 gives way to the boot signature\nNOR_Write ok"));
    EXPECT_THAT(bench.Text(), EndsWith("\rReadXdata address=fc00,,NOR_Write ok\n"));
}

TEST_F(NorFlash, ASignatureThatDoesNotReadBackIsAFailure) {
    dir.Write("us.bin", memtest::Pattern(1024, 2));
    ReadBackWrong(std::make_shared<std::map<std::uint32_t, std::uint8_t>>(
        std::map<std::uint32_t, std::uint8_t>{{0xFFFD, 0x02}}));
    EXPECT_FALSE(tamflash::ProgramNorFlash(bench.ctx, 0));
    EXPECT_THAT(bench.Text(), EndsWith("Addr(fffd) W=53,R=51,Error\n,NOR_Write Error\n"));
    EXPECT_THAT(bench.Text(), Not(HasSubstr(",NOR_Write ok\n")));
}

TEST_F(NorFlash, AnUnknownNorIdEndsBeforeTheErase) {
    // A part the routine does not know.
    bench.volume.alterReply = [](const testsupport::SentRequest& r, std::span<std::uint8_t> data) {
        if (testsupport::RequestName(r) == "NOR_RID")
            data[3] = 0xA9;
    };
    dir.Write("us.bin", memtest::Pattern(1024));
    EXPECT_FALSE(tamflash::ProgramNorFlash(bench.ctx, 0));
    EXPECT_THAT(bench.Text(), EndsWith("unkonw\tNOR flash ID!!\n"));
    EXPECT_EQ(bench.Count("NOR_Erase"), 0u);
    EXPECT_EQ(bench.Names().back(), "NOR_RID");
}

TEST_F(NorFlash, AnEraseThatLeavesManyBytesWritesOnlyTheTestPageAndFails) {
    std::map<std::uint32_t, std::uint8_t> stuck;
    for (std::uint32_t a = 0x400; a < 0x400 + 20; ++a) stuck[a] = 0x00;
    Stuck(stuck);
    dir.Write("us.bin", memtest::Pattern(1024));
    EXPECT_FALSE(tamflash::ProgramNorFlash(bench.ctx, 0));
    EXPECT_EQ(NorWrites(), std::vector<std::string>{"NOR_Write 600"});
    Bytes testPage(512);
    for (std::size_t i = 0; i < 512; ++i) testPage[i] = static_cast<std::uint8_t>(i + 4);
    testPage[0] = 0x55;
    testPage[1] = 0x66;
    EXPECT_EQ(Nor(0x600, 512), testPage);
    EXPECT_EQ(Occurrences(bench.Text(), ",NOR_Erase Error\n"), 20u);
    EXPECT_THAT(bench.Text(), HasSubstr("A400=R 0,NOR_Erase Error\n"));
    EXPECT_THAT(bench.Text(), EndsWith("\rNOR_Erase 600\nNOR_Write 600"));
}

TEST_F(NorFlash, AFewUnerasedBytesAreReportedAndProgrammingGoesOn) {
    Stuck({{0x8000, 0x7F}});
    dir.Write("us.bin", memtest::Pattern(1024));
    EXPECT_TRUE(tamflash::ProgramNorFlash(bench.ctx, 0));
    EXPECT_THAT(bench.Text(), HasSubstr("A8000=R 7f,NOR_Erase Error\n"));
    EXPECT_THAT(bench.Text(), HasSubstr(",NOR_Erase Error!!\n open us.bin"));
}

TEST_F(NorFlash, AVerificationDifferenceFailsWithoutTheSignature) {
    dir.Write("us.bin", memtest::Pattern(2048, 4));
    ReadBackWrong(std::make_shared<std::map<std::uint32_t, std::uint8_t>>(
        std::map<std::uint32_t, std::uint8_t>{{0x210, 0x01}, {0x5FF, 0x80}}));
    EXPECT_FALSE(tamflash::ProgramNorFlash(bench.ctx, 0));
    EXPECT_EQ(NorWrites().size(), 4u);  // the image, no signature
    EXPECT_EQ(Occurrences(bench.Text(), ",Error\n"), 2u);
    EXPECT_THAT(bench.Text(), HasSubstr("Addr( 210) W="));
    EXPECT_THAT(bench.Text(), EndsWith("\rReadXdata address= 600,,NOR_Write Error\n"));
}

TEST_F(NorFlash, VerificationStopsAtTheEighteenthDifference) {
    dir.Write("us.bin", memtest::Pattern(2048, 4));
    // Bytes that read back wrong once programmed (the erase check sees them erased).
    auto flips = std::make_shared<std::map<std::uint32_t, std::uint8_t>>();
    ReadBackWrong(flips);
    bench.volume.responder = [flips](const testsupport::SentRequest& r) {
        if (testsupport::RequestName(r) == "NOR_Write")
            for (std::uint32_t a = 0x300; a < 0x300 + 30; ++a) (*flips)[a] = 0xFF;
        return testsupport::Reply::PassOn();
    };
    EXPECT_FALSE(tamflash::ProgramNorFlash(bench.ctx, 0));
    EXPECT_EQ(Occurrences(bench.Text(), ",Error\n"), 18u);
    std::size_t norReads = 0;  // bank 1 addresses have five digits
    for (const auto& name : bench.Names()) norReads += name.starts_with("ReadXdata 1") && name.size() == 15;
    EXPECT_EQ(norReads, 120u + 2u);  // the erase check, then pages 0 and 200
}

TEST_F(NorFlash, ReadBackModeNeverErasesOrWrites) {
    EXPECT_TRUE(tamflash::ProgramNorFlash(bench.ctx, 2));
    EXPECT_EQ(bench.Count("NOR_Erase"), 0u);
    EXPECT_TRUE(NorWrites().empty());
    EXPECT_EQ(bench.Names().back(), "ReadXdata 10000");
    EXPECT_THAT(bench.Text(), HasSubstr(",mode=2\n"));
    EXPECT_THAT(bench.Text(), HasSubstr(" 1F0  "));  // the 512-byte dump
    EXPECT_EQ(Nor(0, 0x10000), memtest::Pattern(0x10000, 3));
}

TEST_F(NorFlash, EraseModeChecksTheEraseAndWritesNothing) {
    EXPECT_TRUE(tamflash::ProgramNorFlash(bench.ctx, 1));
    EXPECT_TRUE(NorWrites().empty());
    EXPECT_EQ(Nor(0, 0x10000), Bytes(0x10000, 0xFF));
    EXPECT_THAT(bench.Text(), EndsWith("\rNOR_Erase f000,NOR_Erase Ok!!\n"));
}

TEST_F(NorFlash, TheInternalRomSwitchIsSentOnlyFromExternalRom) {
    for (const bool external : {true, false}) {
        Bench run({"tf", "f:", "-norr"}, WithNor());
        IspOff(run);
        run.xdata[0x1071] = external ? 0x04 : 0xFB;
        tamflash::ProgramNorFlash(run.ctx, 2);
        EXPECT_EQ(run.Count("ISPControl 2 10"), external ? 1u : 0u);
        EXPECT_EQ(run.Text().starts_with("Switch to Internal ROM mode.\n"), external);
    }
}

// Loading the service program while the controller still runs from the NOR could stop it.
TEST_F(NorFlash, AnUnansweredInternalRomSwitchLeavesTheNorAlone) {
    for (const auto how : {testsupport::Failure::Platform, testsupport::Failure::CheckCondition}) {
        Bench run({"tf", "f:", "-nore"}, WithNor());
        IspOff(run);
        run.xdata[0x1071] = 0x04;
        testsupport::FailRequest(run.volume, {0xFD, 0x13, 0x02}, 1, how);
        EXPECT_FALSE(tamflash::ProgramNorFlash(run.ctx, 1));
        EXPECT_THAT(run.Text(),
                    EndsWith("\nISPControl failed: the controller still runs from its NOR; the NOR "
                             "was not touched.\n"));
        EXPECT_EQ(run.Count("WriteXdata"), 0u);
        EXPECT_EQ(run.Count("NOR_Erase"), 0u);
        EXPECT_TRUE(run.ctx.verdict.failed);
    }
}

TEST_F(NorFlash, MissingFilesEndTheRoutine) {
    EXPECT_FALSE(tamflash::ProgramNorFlash(bench.ctx, 0));  // no us.bin
    EXPECT_THAT(bench.Text(), EndsWith(" open us.bin \nThe file 'us.bin' was not opened\n"));
    EXPECT_TRUE(NorWrites().empty());

    memtest::WorkingDirectory empty;
    Bench run({"tf", "f:", "-nor"}, WithNor());
    IspOff(run);
    EXPECT_FALSE(tamflash::ProgramNorFlash(run.ctx, 0));
    EXPECT_EQ(run.Text(), " open W_NOR.bin \nThe file 'W_NOR.bin' was not opened\n");
    EXPECT_EQ(run.Names(), std::vector<std::string>{"ReadXdata 1071"});
}

TEST_F(NorFlash, AShortServiceProgramOrAnImageWithoutAPageIsRefused) {
    dir.Write("us.bin", memtest::Pattern(100));
    EXPECT_FALSE(tamflash::ProgramNorFlash(bench.ctx, 0));
    EXPECT_TRUE(NorWrites().empty());  // no signature over an empty NOR
    EXPECT_THAT(bench.Text(), EndsWith("\nus.bin holds no complete page: no boot signature written\n"));

    const auto service = sim::BuildNorServiceImage();
    dir.Write("W_NOR.bin", Bytes(service.begin(), service.begin() + 0x800));
    Bench run({"tf", "f:", "-nor"}, WithNor());
    IspOff(run);
    EXPECT_FALSE(tamflash::ProgramNorFlash(run.ctx, 0));
    EXPECT_EQ(run.Count("WriteXdata"), 0u);
}

TEST_F(NorFlash, ServiceProgramBytesThatDoNotReadBackAreReported) {
    bench.volume.alterReply = [](const testsupport::SentRequest& r, std::span<std::uint8_t> page) {
        if (testsupport::RequestName(r) == "ReadXdata" && r.cdb[6] == 0 && devcmd::Be16(&r.cdb[3]) == 0xF200)
            page[3] = 0xEE;
    };
    tamflash::ProgramNorFlash(bench.ctx, 2);
    EXPECT_THAT(bench.Text(), HasSubstr("\nError WriteXdata 203=ee ISP Bank 9 WriteXdata done\n"));
}

}  // namespace
