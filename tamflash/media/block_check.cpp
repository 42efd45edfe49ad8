// CheckFlashBlocks: the controller's check program examines each zone of each chip and leaves a
// status table in XDATA, which is read back, counted and listed here.
#include "tamflash/media/block_check.h"

#include <array>
#include <cstring>

#include "devcmd/byte_order.h"
#include "devcmd/commands.h"
#include "devcmd/device_layout.h"
#include "tamflash/media/flash_id.h"
#include "tamflash/media/isp_loader.h"
#include "tamflash/records/flash_labels.h"
#include "tamflash/records/flash_params.h"
#include "tamflash/shared/failed_step.h"
#include "tamflash/shared/flash_params_request.h"

namespace tamflash::media {

namespace {

using devcmd::kXdataPage;
constexpr std::size_t kImageBufferSize = 0x10000;
constexpr std::size_t kCheckSection = 0xC000;  // the check program
constexpr std::size_t kIspSection = 0x5000;    // the ISP code put back after each zone
constexpr std::size_t kZoneTableMax = 2048 * 2;
constexpr std::uint8_t kIspEnabledMode = 4;
constexpr std::uint8_t kPairBit = 0x80;

void PrintGeometry(Context& ctx, const records::FlashParams& p) {
    devcmd::OutputSink& out = ctx.out;
    out.Printf("Attribute = %x", p.Attribute());
    out.Write((p.Attribute() & 0x10) != 0 ? ",MLC_FLASH" : ",SLC_FLASH");
    out.Printf("\nMAXChip = %x\n", p.MAXChip());
    out.Printf("MAXZone = %x\n", p.MAXZone());
    out.Printf("MAXLogZone = %x\n", p.MAXLogZone());
    out.Printf("MAXBlock = %x\n", p.MAXBlock());
    out.Printf("MAXLogBlock = %x\n", p.MAXLogBlock());
    out.Printf("maxPhySectors = %x\n", p.maxPhySectors());
    out.Printf("maxLogSectors = %x\n", p.maxLogSectors());
    out.Printf(",Toshiba_MLC2= %x\n", p.Toshiba_MLC2());
    out.Printf(",DualMode= %x", p.DualMode());
    records::PrintBitLabels(out, p.DualMode(), records::kDualModeLabels);
}

struct ZoneCounts {
    unsigned used = 0;
    unsigned blank = 0;
    unsigned bad = 0;
};

// What one run of the check needs besides the context.
struct CheckRun {
    const std::uint8_t* image;  // the 64 KiB image buffer
    std::uint8_t mode;
    std::uint8_t mlc2Mode;
    bool pair;
    unsigned blocksPerZone;   // imaxBlocks
    unsigned entriesInTable;  // entries read back per zone
    unsigned zonesPerChip;
    unsigned zoneBanks;
    unsigned badTotal = 0;
    unsigned zonesUnchecked = 0;
};

// A zone whose check or table read failed: its own line, nothing of it counted, the ISP code put
// back as after a checked zone.
void EndUncheckedZone(Context& ctx, CheckRun& run, const char* why) {
    ctx.out.Printf(",%s: this zone was not checked and none of its blocks is counted", why);
    ++run.zonesUnchecked;
    WriteCodeRam(ctx, run.image + kIspSection);
}

void CheckZone(Context& ctx, CheckRun& run, unsigned chip, unsigned zone, bool firstZone) {
    devcmd::OutputSink& out = ctx.out;
    const unsigned g = ZoneSize(run.blocksPerZone);
    const std::uint32_t start =
        ZoneStartBlock(run.mlc2Mode, ctx.dev.bFW_Version, ctx.dev.bMaker07, chip, zone, run.zonesPerChip, g);
    out.Printf("\n[C,Z]=%2x,%2x,(%4x)", chip, zone, run.pair ? 2 * start : start);

    if (run.mode != kIspEnabledMode) {
        // Without the switch or the whole check program the table would come from another program.
        if (!devcmd::TurnOffISP(ctx.dev)) {
            EndUncheckedZone(ctx, run, "TurnOffISP failed");
            return;
        }
        if (!WriteCodeRam(ctx, run.image + kCheckSection)) {
            EndUncheckedZone(ctx, run, "the check program was not loaded");
            return;
        }
    }
    if (!devcmd::CheckBlock(ctx.dev, static_cast<std::uint8_t>(chip), static_cast<std::uint8_t>(zone),
                            run.mode)) {
        // Whatever the table area holds is not this zone's result.
        EndUncheckedZone(ctx, run, "CheckBlock failed");
        return;
    }

    const std::uint16_t table = ZoneTableAddress(firstZone, g, ctx.dev.bFW_Version);
    const std::size_t tableBytes = g * 2;
    for (std::size_t k = 0; k < tableBytes; k += kXdataPage) {
        if (!devcmd::ReadXdata(ctx.dev, static_cast<std::uint32_t>(table + k),
                               {ctx.VerifyBuffer.data + k, kXdataPage}, 0, false)) {
            EndUncheckedZone(ctx, run, "the read of its block table failed");
            return;
        }
    }

    // The ISP code goes back before the counts are printed, so a failure report of its requests
    // never splits the list from its header; the counts come from the table read above.
    const bool ispBack = WriteCodeRam(ctx, run.image + kIspSection);

    const std::uint8_t* entries = ctx.VerifyBuffer.data;
    const unsigned weight = run.pair ? 2 : 1;
    ZoneCounts counts;
    for (unsigned k = 0; k < run.entriesInTable; ++k) {
        switch (ClassifyBlockEntry(entries[2 * k])) {
            case BlockState::Blank:
                counts.blank += weight;
                break;
            case BlockState::Used:
                counts.used += weight;
                break;
            case BlockState::Bad:
                counts.bad += weight;
                run.badTotal += weight;
                break;
        }
    }
    if (run.mlc2Mode == 0 && run.zoneBanks == 2 && !run.pair) {
        for (unsigned k = 0; k + 1 < run.entriesInTable; k += 2) {
            const unsigned a = devcmd::Be16(entries + 2 * k) & 0x3FFEu;
            const unsigned b = devcmd::Be16(entries + 2 * k + 2) & 0x3FFEu;
            if (a != b) {
                out.Printf("\nErr 2 Plan %x,%x,%x,", k, a, b);
            }
        }
    }
    out.Printf(",PB_USED=%3d,PB_blank=%3d,bad Block %3d =", counts.used, counts.blank, counts.bad);
    for (unsigned k = 0; k < run.entriesInTable; ++k) {
        if ((entries[2 * k] & 0x80) == 0) {
            continue;
        }
        const std::uint32_t block = start + k;
        if (run.pair) {
            out.Printf("%x,%x,", 2 * block, 2 * block + 1);
        } else {
            out.Printf("%x,", block);
        }
    }
    if (!ispBack) {
        out.Write("\nThe ISP code was not put back after this zone; its counts above stand\n");
        ctx.Fail();
    }
}

// After the last zone: the check program back in code RAM and the controller restarted. The
// counts stand whatever happens here; a failure fails the run.
void EndCheck(Context& ctx, const CheckRun& run) {
    if (!WriteCodeRam(ctx, run.image + kCheckSection)) {
        ctx.out.Write("\nThe check program was not put back into the controller's code RAM\n");
        ctx.Fail();
    }
    StepAnswered(
        ctx, devcmd::TurnOnISP2(ctx.dev), "TurnOnISP2",
        "the drive may still be in ISP mode; the counts above stand. Unplug the drive and plug it in "
        "again",
        HowItFailed::Shown);
}

}  // namespace

void CheckFlashBlocks(Context& ctx) {
    devcmd::OutputSink& out = ctx.out;
    ctx.WriteBuffer[0] = devcmd::xdata::kSlowFlashTiming;
    StepAnswered(
        ctx, devcmd::WriteXdata(ctx.dev, devcmd::xdata::kFlashTiming, 1, {ctx.WriteBuffer.data, kXdataPage}),
        "WriteXdata", "the slow flash timing was not set; the check goes on at the current timing",
        HowItFailed::Shown);

    const std::optional<ChipId> answered = RequestChipId(ctx);
    if (!answered) {
        out.Write("\nGetChipID failed: the flash was not identified, no block was checked\n");
        ctx.Fail();
        return;
    }
    const ChipId id = *answered;
    if (NoFlashAnswered(id)) {
        return;
    }
    std::optional<OpenedImage> image = SelectCodeImage(ctx, id, ImageOrder::Standard);
    if (!image) {
        return;
    }
    std::uint8_t mlc2Mode = 0;
    if (image->image->row >= 3) {
        mlc2Mode = ChipMLC2Mode(id);
        if (mlc2Mode != 0) {
            out.Printf(" Toshiba_MLC2=%x", mlc2Mode);
        }
    }

    out.Write("GetPhyInquiry1\n");
    if (!RequestFlashParams(ctx, ctx.ReadBuffer.span())) {
        return;
    }
    records::FlashParams params(ctx.ReadBuffer.data);

    ctx.Reallocate(ctx.WriteBuffer, kImageBufferSize);
    std::memset(ctx.WriteBuffer.data, 0, kImageBufferSize);
    image->stream.read(reinterpret_cast<char*>(ctx.WriteBuffer.data),
                       static_cast<std::streamsize>(kImageBufferSize));
    const auto imageBytes = static_cast<std::size_t>(image->stream.gcount());
    if (imageBytes < kCheckSection + kSectionSize) {
        // Both programs of the check come from the image; a short file would load garbage.
        out.Printf("\nThe file '%s' ends before its code section at %zx-%zx; no block checked\n",
                   image->image->file, kCheckSection, kCheckSection + kSectionSize - 1);
        return;
    }
    if (ctx.VerifyBuffer.size < kZoneTableMax) {
        ctx.Reallocate(ctx.VerifyBuffer, kZoneTableMax);
    }

    PrintGeometry(ctx, params);
    CheckRun run{ctx.WriteBuffer.data, ctx.Chkblk_mode, mlc2Mode, false, params.MAXBlock(), 0, 0,
                 params.ZBANKs()};
    if (run.mode == 2) {
        run.blocksPerZone = 1024;
    }
    if (run.mode != 0 && run.mode != 2 && (params.DualMode() & kPairBit) != 0) {
        out.Write(",bL2P_pair");
        run.pair = true;
        ctx.ReadBuffer[records::fp::MAXZone] = static_cast<std::uint8_t>(params.MAXZone() / 2);
    }
    out.Printf(",imaxBlocks=%x", run.blocksPerZone);
    out.Printf(",bFW_Version=%x", ctx.dev.bFW_Version);

    // A zone size the check program does not know: its table is read as for 512 blocks, and
    // only the entries that table holds are counted.
    const unsigned g = ZoneSize(run.blocksPerZone);
    run.entriesInTable = run.blocksPerZone < g ? run.blocksPerZone : g;
    if (run.blocksPerZone > g) {
        out.Printf(
            "\nimaxBlocks=%x is not 512, 1024 or 2048: only the first %x blocks of each zone are checked",
            run.blocksPerZone, g);
    }

    // Taken once: the requests below overwrite ReadBuffer.
    const unsigned chips = params.MAXChip();
    run.zonesPerChip = params.MAXZone();
    bool firstZone = true;
    for (unsigned c = 0; c < chips; ++c) {
        for (unsigned z = 0; z < run.zonesPerChip; ++z) {
            CheckZone(ctx, run, c, z, firstZone);
            firstZone = false;
        }
    }

    out.Printf("\nPB_bad=%d", run.badTotal);
    EndCheck(ctx, run);
    if (run.zonesUnchecked != 0) {
        out.Printf(
            "\n%u zone(s) could not be checked: PB_bad counts only the zones checked; run the check again\n",
            run.zonesUnchecked);
        ctx.Fail();
    } else if (ctx.dev.failedRequests != 0) {
        // Every failed request of the command shows, also one whose routine prints nothing.
        out.Printf("\n%u request(s) of the check failed, the last a %s; run the check again\n",
                   ctx.dev.failedRequests,
                   ctx.dev.lastFailedRequest != nullptr ? ctx.dev.lastFailedRequest : "request");
        ctx.Fail();
    } else {
        ctx.Succeed();
    }
}

}  // namespace tamflash::media
