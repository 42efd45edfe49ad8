// Controller memory commands: the code memory compare, the XDATA dump and FIFO write, the XDATA
// pattern test, the write-protect switch and the capacity report. The polling monitors, the
// login and the flash timing refresh have files of their own.
#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstring>

#include "devcmd/byte_order.h"
#include "devcmd/commands.h"
#include "devcmd/diagnostics.h"
#include "tamflash/arguments.h"
#include "tamflash/memory/memory_commands.h"
#include "tamflash/memory/memory_testable.h"
#include "tamflash/shared/buffer_support.h"
#include "tamflash/shared/failed_step.h"

namespace tamflash {

namespace {

using devcmd::kXdataPage;

constexpr const char* kCodeImageName = "R715_A0A.BIN";
constexpr std::size_t kCodeMemorySize = 0x4000;

// "-checkram": the patterns in test order; pattern 4 counts up, the others repeat one byte.
struct RamPattern {
    std::uint8_t number;
    std::uint8_t fill;
};
constexpr std::array<RamPattern, 5> kRamPatterns{{{4, 0}, {3, 0x55}, {2, 0xAA}, {1, 0xFF}, {0, 0x00}}};
constexpr unsigned kCountingPattern = 4;
constexpr unsigned kMismatchesBeforeGivingUp = 8;  // the next difference after nine ends a pattern
constexpr std::uint32_t kXdataBankEnd = 0x10000;

// "-rc": reply fields of READ CAPACITY.
constexpr std::size_t kCapacityDumpBytes = 16;
constexpr std::size_t kLastLbaOffset = 0;
constexpr std::size_t kBlockLengthOffset = 6;

void FillPattern(std::uint8_t* data, const RamPattern& pattern) {
    for (std::size_t i = 0; i < kXdataPage; ++i) {
        data[i] = pattern.number == kCountingPattern ? static_cast<std::uint8_t>(i) : pattern.fill;
    }
}

// One pattern over the pages; stops at the tenth difference.
void TestRamPattern(Context& ctx, const RamPattern& pattern, unsigned pages) {
    std::uint8_t* written = ctx.WriteBuffer.data;
    std::uint8_t* read = ctx.ReadBuffer.data;
    FillPattern(written, pattern);
    ctx.out.Printf("\n pattern=%x", written[0]);
    unsigned mismatches = 0;
    std::uint32_t address = ctx.StartAddr;
    for (unsigned page = 0; page < pages; ++page, address += kXdataPage) {
        if (address + kXdataPage > kXdataBankEnd) {
            // The requests carry 16-bit addresses: a page past the bank would land at its start.
            ctx.out.Printf("\nXDATA ends at FFFF: pages from %x on are not tested", address);
            ctx.Fail();
            return;
        }
        const auto at = static_cast<std::uint16_t>(address);
        if (!devcmd::WriteXdata(ctx.dev, at, kXdataPage, ctx.WriteBuffer.span().first(kXdataPage)) ||
            !devcmd::ReadXdata(ctx.dev, at, ctx.ReadBuffer.span().first(kXdataPage), 0, false)) {
            ctx.out.Printf("\nXDATA page %x got no answer: pages from %x on are not tested", address,
                           address);
            ctx.Fail();
            return;
        }
        for (std::size_t i = 0; i < kXdataPage; ++i) {
            if (written[i] == read[i]) {
                continue;
            }
            ctx.out.Printf("\nWriteXdata(%x) W=%2x,R=%2x ", static_cast<unsigned>(address + i), written[i],
                           read[i]);
            ctx.Fail();
            if (mismatches++ > kMismatchesBeforeGivingUp) {
                return;
            }
        }
    }
}

}  // namespace

void RunCounterMonitor(Context& ctx) {
    platform::InterruptWatch watch;
    RunCounterMonitor(ctx, watch);
}

void RunAutoRunAndPortStatus(Context& ctx) {
    platform::InterruptWatch watch;
    RunAutoRunAndPortStatus(ctx, watch);
}

void RunLogin(Context& ctx) {
    RunLogin(ctx, SystemRandomFill());
}

void RunCodeMemoryCompare(Context& ctx) {
    std::ifstream file = OpenForReading(kCodeImageName);
    if (!file.is_open()) {
        ctx.out.Printf("The file %s was not opened\n", kCodeImageName);
        ctx.Fail();
        return;
    }
    EnsureBuffer(ctx, ctx.WriteBuffer, kCodeMemorySize);
    EnsureBuffer(ctx, ctx.ReadBuffer, kCodeMemorySize);
    const std::size_t imageBytes = ReadUpTo(file, ctx.WriteBuffer.data, kCodeMemorySize);
    file.close();
    if (imageBytes < kCodeMemorySize) {
        // Bytes the file does not hold are not compared: they would be left-overs of the buffer.
        ctx.out.Printf("The file %s holds only %zx bytes; only those are compared\n", kCodeImageName,
                       imageBytes);
    }
    for (std::size_t address = 0; address < kCodeMemorySize; address += kXdataPage) {
        if (!devcmd::ReadCodeMemory(ctx.dev, static_cast<std::uint16_t>(address),
                                    ctx.ReadBuffer.span().subspan(address, kXdataPage), false)) {
            ctx.out.Printf("\nCode memory at %zx got no answer: nothing compared.\n", address);
            ctx.Fail();
            return;
        }
    }
    devcmd::HexDump(ctx.out, ctx.ReadBuffer.data, kCodeMemorySize);
    ctx.SucceedIfAnswered();
    for (std::size_t i = 0; i < imageBytes; ++i) {
        if (ctx.WriteBuffer[i] != ctx.ReadBuffer[i]) {
            ctx.out.Printf("\nErr %zx,%x,%x", i, ctx.WriteBuffer[i], ctx.ReadBuffer[i]);
            ctx.Fail();
        }
    }
}

void RunXdataDump(Context& ctx) {
    ctx.out.Printf("Read XDATA argc=%zx\n", ctx.WordCount());
    if (!RequireWords(ctx, kSecondValue, "address Number")) {
        return;
    }
    ctx.StartAddr = WordAsHex(ctx, kFirstValue);
    ctx.SectorNumber = WordAsHex(ctx, kSecondValue);
    ctx.out.Printf("StartAddr=%x\n", ctx.StartAddr);
    EnsureBuffer(ctx, ctx.ReadBuffer, kXdataPage);
    if (devcmd::ReadXdata(ctx.dev, ctx.StartAddr, ctx.ReadBuffer.span(), 0, false)) {
        // A count past the 512 bytes read shows what else the buffer holds, never beyond it.
        devcmd::HexDump(ctx.out, ctx.ReadBuffer.data,
                        std::min<std::size_t>(ctx.SectorNumber, ctx.ReadBuffer.size));
        ctx.Succeed();
    }
}

void RunWriteFifo(Context& ctx) {
    if (!RequireWords(ctx, kSecondValue, "file address")) {
        return;
    }
    const std::string& name = ctx.words[kFirstValue];
    std::ifstream file = OpenForReading(name);
    if (!file.is_open()) {
        ctx.out.Printf("The file %s was not opened\n", name.c_str());
        ctx.Fail();
        return;
    }
    ctx.out.Printf("The file %s was opened\n", name.c_str());
    EnsureBuffer(ctx, ctx.WriteBuffer, kXdataPage);
    EnsureBuffer(ctx, ctx.ReadBuffer, kXdataPage);
    // A file shorter than 512 bytes is sent with zeros after it, not with older buffer contents.
    std::memset(ctx.WriteBuffer.data, 0, kXdataPage);
    ReadUpTo(file, ctx.WriteBuffer.data, kXdataPage);
    file.close();
    ctx.StartAddr = WordAsHex(ctx, kSecondValue);
    ctx.out.Printf("StartAddr=%x\n", ctx.StartAddr);
    // A drive that does not answer the inquiry gets nothing written into its memory.
    if (!StepAnswered(ctx, devcmd::Inquiry(ctx.dev), "Inquiry", "the file was not written to XDATA.",
                      HowItFailed::Omitted)) {
        return;
    }
    ctx.out.Write("WriteFIFO\n");
    const auto at = static_cast<std::uint16_t>(ctx.StartAddr);
    devcmd::ContinueRegardless(
        devcmd::WriteFIFO(ctx.dev, at, kXdataPage, ctx.WriteBuffer.span().first(kXdataPage)),
        "the routine prints the read-back; counted in failedRequests; SucceedIfAnswered judges the run");
    devcmd::ContinueRegardless(
        devcmd::ReadXdata(ctx.dev, at, ctx.ReadBuffer.span(), kXdataPage, true),
        "the routine prints the read-back; counted in failedRequests; SucceedIfAnswered judges the run");
    ctx.SucceedIfAnswered();
}

void RunCheckRam(Context& ctx) {
    ctx.out.Write(",checkram\n");
    if (!RequireWords(ctx, kSecondValue, "address Number")) {
        return;
    }
    ctx.StartAddr = WordAsHex(ctx, kFirstValue);
    ctx.SectorNumber = WordAsHex(ctx, kSecondValue);
    const unsigned pages = ctx.SectorNumber & 0xFFu;  // only the low 8 bits count
    EnsureBuffer(ctx, ctx.WriteBuffer, kXdataPage);
    EnsureBuffer(ctx, ctx.ReadBuffer, kXdataPage);
    for (const RamPattern& pattern : kRamPatterns) {
        TestRamPattern(ctx, pattern, pages);
    }
    ctx.out.Printf(",WriteXdata done(A=%x,N=%x)\n", ctx.StartAddr, ctx.SectorNumber);
    ctx.SucceedIfAnswered();
}

void RunWriteProtectSwitch(Context& ctx) {
    if (!RequireWords(ctx, kFirstValue, "value")) {
        return;
    }
    EnsureBuffer(ctx, ctx.ReadBuffer, kXdataPage);
    ctx.ReadBuffer[0] = static_cast<std::uint8_t>(WordAsHex(ctx, kFirstValue));
    ctx.out.Printf("\nswwp=%x,%x,%x,%x", ctx.ReadBuffer[0], ctx.ReadBuffer[1], ctx.ReadBuffer[2],
                   ctx.ReadBuffer[3]);
    if (!devcmd::SetWriteProtect(ctx.dev, ctx.ReadBuffer.span())) {
        ctx.out.Write(
            "\nSetWriteProtect failed: the write protection is unknown. Check the drive and run again.\n");
        ctx.Fail();
    }
    ctx.SucceedIfAnswered();
}

void RunReadCapacity(Context& ctx) {
    if (!devcmd::ReadCapacity(ctx.dev)) {
        ctx.out.Write(
            "\nReadCapacity failed: the drive did not report its capacity. Check the drive and run again.\n");
        ctx.Fail();
        return;
    }
    const std::uint8_t* reply = ctx.dev.buffered.Data;
    devcmd::HexDump(ctx.out, reply, kCapacityDumpBytes);
    const std::uint32_t lastLba = devcmd::Be32(reply + kLastLbaOffset);
    // Unsigned conversions: a drive of 1 TiB and more has a last LBA beyond the signed range.
    ctx.out.Printf("LBA (sectors)= 0-%" PRIu32 "(%" PRIx32 ")\n", lastLba, lastLba);
    const std::uint16_t blockLength = devcmd::Be16(reply + kBlockLengthOffset);
    ctx.dev.sectorSize = blockLength;
    ctx.out.Printf("Sector Size = %d\n", blockLength);
    // 64-bit product: a drive of 4 GiB or more prints its full byte count.
    const std::uint64_t bytes = (std::uint64_t{lastLba} + 1) * blockLength;
    ctx.out.Printf("Total Capacity(Bytes) = %" PRIu64 "\n", bytes);
    ctx.out.Printf("Total Capacity(MBytes) = %" PRIu64 " MB\n", bytes >> 20);
    ctx.Succeed();
}

}  // namespace tamflash
