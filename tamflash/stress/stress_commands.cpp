// Media stress tests: the loop transfer test ("-LTT") and the repeated logical read ("-RR").
// The card test ("-TSD") lives in stress_sd_test.cpp.
#include <algorithm>

#include "devcmd/byte_order.h"
#include "devcmd/commands.h"
#include "devcmd/device_layout.h"
#include "tamflash/arguments.h"
#include "tamflash/records/flash_params.h"
#include "tamflash/shared/buffer_support.h"
#include "tamflash/shared/flash_params_request.h"
#include "tamflash/stress/stress_commands.h"

namespace tamflash {

namespace xdata = devcmd::xdata;

namespace {

constexpr std::size_t kLttBufferSize = 0x10000;
constexpr std::size_t kReferenceBytes = 0xC000;  // the code area compared after each loop
constexpr std::uint32_t kImageOffset = 0x4000;   // where that area starts in the firmware image
constexpr int kCommandsPerLoop = 255;
constexpr unsigned kDifferencesBeforeStop = 16;  // the seventeenth difference ends the test
constexpr std::uint32_t kLoopShownAs = 256;      // the progress line counts loops x 256
constexpr std::uint16_t kMaxSectorsPerRequest = 255;

constexpr std::uint32_t kRepeatedReadSectorSize = 512;
constexpr int kRepeatedReads = 4;

// Compares the area read after a loop with the reference; false when the test must end.
bool CompareWithReference(Context& ctx) {
    unsigned differences = 0;
    for (std::size_t i = 0; i < kReferenceBytes; ++i) {
        const std::uint8_t reference = ctx.WriteBuffer[i];
        const std::uint8_t read = ctx.ReadBuffer[i];
        if (reference == read) {
            continue;
        }
        ctx.out.Printf("Error %x S=%x,D=%x\n ", static_cast<unsigned>(i + kImageOffset), reference, read);
        ctx.Fail();
        if (++differences > kDifferencesBeforeStop) {
            return false;
        }
    }
    return true;
}

}  // namespace

void RunLoopTransferTest(Context& ctx) {
    FreshBuffer(ctx, ctx.WriteBuffer, kLttBufferSize);
    FreshBuffer(ctx, ctx.ReadBuffer, kLttBufferSize);
    if (!RequestFlashParams(ctx, ctx.ReadBuffer.span())) {
        return;
    }
    const std::uint16_t sectorBytes = records::FlashParams(ctx.ReadBuffer.data).sectorSize();
    ctx.dev.sectorSize = sectorBytes;
    const auto code = static_cast<std::uint8_t>(WordAsHexOr(ctx, kFirstValue, 0));
    const std::uint16_t loops = WordAsHexOr(ctx, kSecondValue, 1);
    const std::uint16_t length = WordAsHexOr(ctx, kThirdValue, 0);
    const std::size_t sectors = sectorBytes == 0 ? 0 : kReferenceBytes / sectorBytes;
    if (sectors == 0 || sectors > kMaxSectorsPerRequest) {
        ctx.out.Printf("\nsectorSize=%x cannot carry the test area: test not run\n", sectorBytes);
        ctx.Fail();
        return;
    }
    const auto n = static_cast<std::uint16_t>(sectors);
    if (!devcmd::ReadPHYSectors(ctx.dev, 0, n, ctx.WriteBuffer.span(), false)) {
        ctx.out.Write("\nThe reference area got no answer: test not run\n");
        ctx.Fail();
        return;
    }
    ctx.out.Printf(",i=%x,sectorSize=%x,LTT command=%x,Loop_total=%x\n", n, sectorBytes, code, loops);
    for (std::uint32_t loop = 1; loop <= loops; ++loop) {
        ctx.out.Printf("\rLoop=%8xH(%8d)", loop * kLoopShownAs, static_cast<int>(loop * kLoopShownAs));
        for (int i = 0; i < kCommandsPerLoop; ++i) {
            devcmd::ContinueRegardless(
                devcmd::LTTCommand(ctx.dev, code, length, ctx.ReadBuffer.span()),
                "load requests; counted in failedRequests; SucceedIfAnswered judges the run");
        }
        if (!devcmd::ReadPHYSectors(ctx.dev, 0, n, ctx.ReadBuffer.span(), false)) {
            ctx.out.Write("\nThe test area got no answer: nothing compared, test stopped\n");
            ctx.Fail();
            return;
        }
        if (!CompareWithReference(ctx)) {
            return;
        }
        if (!devcmd::ReadXdata(ctx.dev, xdata::kBackupIspCounterGen1, ctx.ReadBuffer.span(), 0, false)) {
            ctx.out.Write("\nXmlcCounter got no answer: test stopped\n");
            ctx.Fail();
            return;
        }
        const std::uint16_t counter = devcmd::Be16(ctx.ReadBuffer.data);
        ctx.out.Printf(",XmlcCounter=%4xH(%4d)", counter, counter);
        ctx.SucceedIfAnswered();
    }
}

void RunRepeatedRead(Context& ctx) {
    if (!RequireWords(ctx, kSecondValue, "LBA Number")) {
        return;
    }
    ctx.dev.sectorSize = kRepeatedReadSectorSize;
    ctx.StartAddr = WordAsHex(ctx, kFirstValue);
    ctx.SectorNumber = WordAsHex(ctx, kSecondValue);
    const std::size_t fits = ctx.ReadBuffer.size / kRepeatedReadSectorSize;
    if (ctx.SectorNumber == 0 || ctx.SectorNumber > kMaxSectorsPerRequest || ctx.SectorNumber > fits) {
        ctx.out.Printf("\nSectorNumber=%x: give 1 to %zx sectors\n", ctx.SectorNumber,
                       std::min<std::size_t>(kMaxSectorsPerRequest, fits));
        ctx.Fail();
        return;
    }
    for (int read = 0; read < kRepeatedReads; ++read) {
        if (read > 0) {
            ctx.StartAddr += ctx.SectorNumber;
        }
        ctx.out.Printf("\nStartAddr=%x,SectorNumber=%x", ctx.StartAddr, ctx.SectorNumber);
        devcmd::ContinueRegardless(
            devcmd::ReadLBASectors(ctx.dev, ctx.StartAddr, ctx.SectorNumber, ctx.ReadBuffer.span()),
            "counted in failedRequests; SucceedIfAnswered judges the run");
        ctx.SucceedIfAnswered();
    }
}

}  // namespace tamflash
