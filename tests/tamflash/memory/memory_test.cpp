// XDATA and code memory commands: "-T2", "-5", "-WFIFO", "-checkram", "-swwp" and "-rc".
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "sim/code_image.h"
#include "tamflash/memory/memory_commands.h"
#include "tests/tamflash/memory/memory_drive.h"

namespace {

using Bench = memtest::MemoryDrive;
using memtest::Bytes;
using ::testing::HasSubstr;
using ::testing::Not;

std::size_t Occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(CodeMemoryCompare, ReadsSixteenKiBAndReportsEveryDifference) {
    memtest::WorkingDirectory dir;
    Bench bench({"tf", "f:", "-T2"});
    Bytes code(0x4000);
    for (std::uint32_t a = 0; a < code.size(); ++a) code[a] = sim::CodeMemoryByte(a);
    Bytes image = code;
    image[0x100] ^= 0xFF;
    image[0x3FFF] ^= 0x5A;
    dir.Write("R715_A0A.BIN", image);

    tamflash::RunCodeMemoryCompare(bench.ctx);

    ASSERT_EQ(bench.Count("ReadCodeMemory"), 32u);
    EXPECT_EQ(bench.Names().back(), "ReadCodeMemory 3E00");
    char expected[64];
    std::snprintf(expected, sizeof expected, "\nErr 100,%x,%x\nErr 3fff,%x,%x", image[0x100], code[0x100],
                  image[0x3FFF], code[0x3FFF]);
    EXPECT_THAT(bench.Text(), ::testing::EndsWith(expected));
    EXPECT_THAT(bench.Text(), HasSubstr(" 3FF0  "));  // the dump covers the 16 KiB
}

TEST(CodeMemoryCompare, EndsWithTheMessageWhenTheImageIsMissing) {
    memtest::WorkingDirectory dir;
    Bench bench({"tf", "f:", "-T2"});
    tamflash::RunCodeMemoryCompare(bench.ctx);
    EXPECT_EQ(bench.Text(), "The file R715_A0A.BIN was not opened\n");
    EXPECT_TRUE(bench.volume.sent.empty());
}

TEST(XdataDump, ShowsTheRequestedBytesOfTheReadPage) {
    Bench bench({"tf", "f:", "-5", "412F", "10"});
    bench.xdata[0x412F] = 0x01;
    bench.xdata[0x4130] = 0x40;
    bench.xdata[0x4131] = 0x00;
    tamflash::RunXdataDump(bench.ctx);
    EXPECT_EQ(bench.Names(), std::vector<std::string>{"ReadXdata 412F"});
    EXPECT_THAT(bench.Text(), ::testing::StartsWith("Read XDATA argc=5\nStartAddr=412f\n"));
    EXPECT_THAT(bench.Text(), HasSubstr(" 000  01 40 00"));
    EXPECT_THAT(bench.Text(), Not(HasSubstr(" 010  ")));  // one row only
}

TEST(XdataDump, ACountBeyondTheBufferStopsAtTheBuffersEnd) {
    Bench bench({"tf", "f:", "-5", "0", "FFFF"});
    bench.ctx.Reallocate(bench.ctx.ReadBuffer, 0x300);
    tamflash::RunXdataDump(bench.ctx);
    EXPECT_THAT(bench.Text(), HasSubstr(" 2F0  "));  // 0x300 bytes: beyond the 512 read, within the buffer
    EXPECT_THAT(bench.Text(), Not(HasSubstr(" 300  ")));
}

TEST(XdataDump, RefusesAMissingArgumentWithoutReading) {
    Bench bench({"tf", "f:", "-5", "412F"});
    tamflash::RunXdataDump(bench.ctx);
    EXPECT_TRUE(bench.volume.sent.empty());
    EXPECT_THAT(bench.Text(), HasSubstr("Missing argument"));
}

TEST(WriteFifo, WritesTheFileToXdataAndDumpsTheArea) {
    memtest::WorkingDirectory dir;
    Bench bench({"tf", "f:", "-WFIFO", "1.txt", "6000"});
    const Bytes data = memtest::Pattern(300);
    dir.Write("1.txt", data);
    std::fill_n(bench.ctx.WriteBuffer.data, 512, 0xEE);  // older contents must not reach the drive

    tamflash::RunWriteFifo(bench.ctx);

    EXPECT_EQ(bench.Names(), (std::vector<std::string>{"Inquiry", "WriteFIFO 6000", "ReadXdata 6000"}));
    const auto& fifo = bench.volume.sent[1];
    EXPECT_EQ(fifo.cdb[5], 0x00);  // low byte of the length 512
    EXPECT_EQ(devcmd::Be16(&fifo.cdb[7]), 512);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), &bench.xdata[0x6000]));
    EXPECT_EQ(bench.xdata[0x6000 + 300], 0x00);
    EXPECT_THAT(bench.Text(),
                ::testing::StartsWith("The file 1.txt was opened\nStartAddr=6000\nWriteFIFO\n"));
    EXPECT_THAT(bench.Text(), HasSubstr(" 1F0  "));  // the 512-byte dump
}

TEST(WriteFifo, EndsWhenTheFileCannotBeOpened) {
    memtest::WorkingDirectory dir;
    Bench bench({"tf", "f:", "-WFIFO", "absent.bin", "6000"});
    tamflash::RunWriteFifo(bench.ctx);
    EXPECT_EQ(bench.Text(), "The file absent.bin was not opened\n");
    EXPECT_TRUE(bench.volume.sent.empty());
}

TEST(CheckRam, GoodMemoryPassesAllFivePatternsOnEveryPage) {
    Bench bench({"tf", "f:", "-checkram", "6000", "3"});
    tamflash::RunCheckRam(bench.ctx);
    EXPECT_EQ(bench.Count("WriteXdata"), 15u);
    EXPECT_EQ(bench.Count("ReadXdata"), 15u);
    EXPECT_EQ(bench.Names()[0], "WriteXdata 6000");
    EXPECT_EQ(bench.Names()[4], "WriteXdata 6400");
    EXPECT_EQ(bench.Text(),
              ",checkram\n\n pattern=0\n pattern=55\n pattern=aa\n pattern=ff\n pattern=0,WriteXdata "
              "done(A=6000,N=3)\n");
    // The last pattern left zeros; the counting pattern went first.
    EXPECT_EQ(bench.volume.sent[0].dataOut[7], 7);
}

TEST(CheckRam, APatternEndsAtItsTenthDifference) {
    Bench bench({"tf", "f:", "-checkram", "6000", "3"});
    // Memory whose lowest bit reads back inverted.
    bench.volume.alterReply = [](const testsupport::SentRequest& r, std::span<std::uint8_t> data) {
        if (testsupport::RequestName(r) == "ReadXdata")
            for (auto& b : data) b ^= 0x01;
    };
    tamflash::RunCheckRam(bench.ctx);
    EXPECT_EQ(Occurrences(bench.Text(), "\nWriteXdata("), 50u);  // ten for each of the five patterns
    EXPECT_EQ(bench.Count("WriteXdata"), 5u);                    // each stopped on its first page
    EXPECT_THAT(bench.Text(),
                HasSubstr("\n pattern=0\nWriteXdata(6000) W= 0,R= 1 \nWriteXdata(6001) W= 1,R= 0 "));
    EXPECT_THAT(bench.Text(), HasSubstr("\nWriteXdata(6009) W=55,R=54 \n pattern=aa"));
}

TEST(CheckRam, OnlyTheLowEightBitsOfThePageCountCount) {
    Bench bench({"tf", "f:", "-checkram", "6000", "100"});
    tamflash::RunCheckRam(bench.ctx);
    EXPECT_TRUE(bench.volume.sent.empty());
    EXPECT_THAT(bench.Text(), ::testing::EndsWith(",WriteXdata done(A=6000,N=100)\n"));
}

TEST(CheckRam, PagesPastTheEndOfXdataAreNotTested) {
    Bench bench({"tf", "f:", "-checkram", "FE00", "3"});
    bench.bench.Sim().Memory().ispMode = 1;  // code RAM at F000 is writable only then
    tamflash::RunCheckRam(bench.ctx);
    EXPECT_EQ(bench.Count("WriteXdata"), 5u);  // only FE00, in each pattern
    EXPECT_THAT(bench.Text(), HasSubstr("\nXDATA ends at FFFF: pages from 10000 on are not tested"));
}

TEST(WriteProtectSwitch, SendsTheLowByteOfTheValue) {
    Bench bench({"tf", "f:", "-swwp", "103"});
    tamflash::RunWriteProtectSwitch(bench.ctx);
    EXPECT_EQ(bench.bench.Sim().Memory().writeProtect, 0x03);
    EXPECT_EQ(bench.Text(), "\nswwp=3,0,0,0");
}

struct CapacityCase {
    const char* name;
    std::uint32_t lastLba;
    std::uint16_t blockLength;
    const char* lines;
};

class ReadCapacity : public ::testing::TestWithParam<CapacityCase> {};

TEST_P(ReadCapacity, PrintsTheFullByteCount) {
    const CapacityCase& c = GetParam();
    Bench bench({"tf", "f:", "-rc"});
    // Capacities no bench drive has: the reply is scripted.
    testsupport::Reply capacity;
    capacity.data.assign(8, 0);
    devcmd::PutBe32(&capacity.data[0], c.lastLba);
    devcmd::PutBe32(&capacity.data[4], c.blockLength);
    bench.volume.responder = [capacity](const testsupport::SentRequest& r) {
        return r.cdb[0] == 0x25 ? capacity : testsupport::Reply::PassOn();
    };
    tamflash::RunReadCapacity(bench.ctx);
    EXPECT_THAT(bench.Text(), ::testing::EndsWith(c.lines));
    EXPECT_EQ(bench.ctx.dev.sectorSize, c.blockLength);
}

INSTANTIATE_TEST_SUITE_P(
    Drives, ReadCapacity,
    ::testing::Values(
        CapacityCase{"Of32GiB", 0x3FFFFFF, 512,
                     "LBA (sectors)= 0-67108863(3ffffff)\nSector Size = 512\n"
                     "Total Capacity(Bytes) = 34359738368\nTotal Capacity(MBytes) = 32768 MB\n"},
        CapacityCase{"Of4GiB", 0x7FFFFF, 512,
                     "LBA (sectors)= 0-8388607(7fffff)\nSector Size = 512\n"
                     "Total Capacity(Bytes) = 4294967296\nTotal Capacity(MBytes) = 4096 MB\n"},
        CapacityCase{"Of2TiB", 0xFFFFFFFF, 512,
                     "LBA (sectors)= 0-4294967295(ffffffff)\nSector Size = 512\n"
                     "Total Capacity(Bytes) = 2199023255552\nTotal Capacity(MBytes) = 2097152 MB\n"},
        CapacityCase{"Small", 0xF9FF, 2048,
                     "LBA (sectors)= 0-63999(f9ff)\nSector Size = 2048\n"
                     "Total Capacity(Bytes) = 131072000\nTotal Capacity(MBytes) = 125 MB\n"}),
    [](const auto& p) { return p.param.name; });

}  // namespace
