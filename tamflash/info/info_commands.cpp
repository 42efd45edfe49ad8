// "-dump1", and the common prelude of "-rinfo", "-wisp", "-dumpp", "-dumpr" and "-markbad"
// with the code block check that "-rinfo" and "-wisp" share.
#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "devcmd/byte_order.h"
#include "devcmd/commands.h"
#include "tamflash/arguments.h"
#include "tamflash/info/info_commands.h"
#include "tamflash/info/info_dumps.h"
#include "tamflash/info/info_markbad.h"
#include "tamflash/info/info_readout.h"
#include "tamflash/media/isp_loader.h"
#include "tamflash/records/flash_params.h"
#include "tamflash/records/stored_info_check.h"
#include "tamflash/shared/failed_step.h"
#include "tamflash/shared/flash_params_request.h"
#include "tamflash/shared/info_address.h"
#include "tamflash/shared/info_constants.h"
#include "tamflash/shared/mode_switch.h"

namespace tamflash {

namespace {

// "-dump1" reads through the controller's high address window.
constexpr std::uint32_t kHighWindow = 0xFE000000;
constexpr std::uint32_t kDump1SectorSize = 512;
using devcmd::kXdataPage;

// Where the information path goes after its prelude.
enum class InfoRoute { Preparation, Dump, MarkBad, CodeBlockCheck };

InfoRoute RouteOf(const Context& ctx) {
    const bool wisp = ctx.SwitchHas("-wisp");
    if (wisp && ctx.WordCount() == 4) {
        return InfoRoute::Preparation;
    }
    if (ctx.SwitchHas("-dumpp") || ctx.SwitchHas("-dumpr")) {
        return InfoRoute::Dump;
    }
    if (!ctx.SwitchHas("-rinfo") && !wisp) {
        return InfoRoute::MarkBad;
    }
    return InfoRoute::CodeBlockCheck;
}

// The code block address as the controller keeps it (compact form); nothing (after a message)
// when the drive did not answer.
std::optional<std::uint32_t> ReadStoredCodeAddress(Context& ctx) {
    std::fill_n(ctx.ReadBuffer.data, std::min<std::size_t>(ctx.ReadBuffer.size, kXdataPage), std::uint8_t{0});
    if (!devcmd::ReadXdata(ctx.dev, devcmd::xdata::kCodeBlockAddress, ctx.ReadBuffer.span(), 0, false)) {
        ctx.out.Write(
            "\nThe code block address (XDATA 412F) could not be read: nothing was done. Check the drive and "
            "run again.\n");
        return std::nullopt;
    }
    return devcmd::Be16(ctx.ReadBuffer.data);
}

// The prelude's steps up to the flash parameters; false when the command ends.
bool RunPrelude(Context& ctx) {
    devcmd::Device& d = ctx.dev;
    if (HasWord(ctx, kFirstValue)) {
        ctx.Code_Addr = WordAsHex(ctx, kFirstValue);
    } else {
        const std::optional<std::uint32_t> stored = ReadStoredCodeAddress(ctx);
        if (!stored) {
            return false;
        }
        ctx.Code_Addr = *stored;
        ctx.out.Printf("\nCode_Addr=%x", ctx.Code_Addr);
        // A drive that was never programmed has no information block to read out.
        if (ctx.Code_Addr > kUnprogrammedAbove && ctx.SwitchHas("-rinfo")) {
            ReturnToFirmware(ctx);
            return false;
        }
    }
    if (!media::InitISP(ctx)) {
        ReturnToFirmware(ctx);
        return false;
    }
    // The flash parameters and the sectors read after them depend on this setting.
    if (!StepAnswered(ctx, devcmd::DualDetect(d, 0), "DualDetect",
                      "the dual-channel setting is unknown; nothing was read or written.",
                      HowItFailed::Omitted)) {
        ReturnToFirmware(ctx);
        return false;
    }
    if (devcmd::ReadXdata(d, devcmd::xdata::kDualDetect, ctx.ReadBuffer.span(), 0, false)) {
        ctx.out.Printf("\nDUAL_detect=%x,", ctx.ReadBuffer[0]);
    }
    if (!RequestFlashParams(ctx, ctx.ReadBuffer.span())) {
        return false;
    }
    d.sectorSize = records::FlashParams(ctx.ReadBuffer.data).sectorSize();
    ctx.out.Printf("\nsectorSize=%x,", d.sectorSize);
    return true;
}

// Reads the sector at the code block address; true when it starts like an information block.
bool CheckCodeBlock(Context& ctx) {
    std::array<std::uint8_t, records::kFlashParamsSize> paramsCopy{};
    std::memcpy(paramsCopy.data(), ctx.ReadBuffer.data, paramsCopy.size());
    const records::FlashParams params(paramsCopy.data());
    ctx.Reallocate(ctx.WriteBuffer, kDumpBufferSize);
    ctx.Reallocate(ctx.ReadBuffer, kDumpBufferSize);
    if (ctx.WordCount() == 4) {
        ctx.Code_Addr = WordAsHex(ctx, kFirstValue);
    } else {
        const auto addr = CompactToAddress(ctx.Code_Addr, params.maxPhySectors(), params.maxLogSectors());
        if (!addr) {
            ctx.out.Printf("\nmaxPhySectors=0: the code block address %x cannot be converted.\nCIS not find",
                           ctx.Code_Addr);
            return false;
        }
        ctx.Code_Addr = *addr;
    }
    ctx.out.Printf("StartAddr=%x,SectorNumber=1,sectorSize=%x\n", ctx.Code_Addr, ctx.dev.sectorSize);
    if (!devcmd::ReadPHYSectors(ctx.dev, ctx.Code_Addr, 1, ctx.ReadBuffer.span(), false)) {
        ctx.out.Printf(
            "\nThe sector at %x could not be read: nothing was done. Check the drive and run again.\n",
            ctx.Code_Addr);
        return false;
    }
    if (ctx.ReadBuffer[0] != kInfoSignatureFirstByte) {
        ctx.out.Write("\nCIS not find");
        return false;
    }
    // "-wisp" takes the code block addresses from the stored block.
    if (ctx.SwitchHas("-wisp") &&
        !records::StoredInfoBlockUsable(ctx.out, ctx.ReadBuffer.data, ctx.Code_Addr)) {
        return false;
    }
    return true;
}

}  // namespace

void RunDump1(Context& ctx) {
    if (!RequireWords(ctx, kThirdValue, "StartAddr SectorNumber ii")) {
        return;
    }
    const std::uint16_t count = WordAsHex(ctx, kSecondValue);
    if (const char* problem = SectorCountProblem(count, kDump1SectorSize, ctx.ReadBuffer.size)) {
        ctx.out.Printf("\nSectorNumber=%x refused: %s (at most %zx bytes).\n", count, problem,
                       ctx.ReadBuffer.size);
        return;
    }
    const std::optional<std::uint32_t> stored = ReadStoredCodeAddress(ctx);
    if (!stored) {
        return;
    }
    ctx.Code_Addr = *stored;
    if (ctx.Code_Addr > kUnprogrammedAbove) {
        ReturnToFirmware(ctx);
        return;
    }
    ctx.StartAddr = kHighWindow | WordAsHex(ctx, kFirstValue);
    ctx.SectorNumber = count;
    const std::uint16_t ii = WordAsHexOr(ctx, kThirdValue, 1);
    ctx.dev.sectorSize = kDump1SectorSize;
    ctx.out.Printf("\nStartAddr=%x,SectorNumber=%x,ii=%x", ctx.StartAddr, ctx.SectorNumber, ii);
    devcmd::ContinueRegardless(
        devcmd::ReadPHYSectors(ctx.dev, ctx.StartAddr, ctx.SectorNumber, ctx.ReadBuffer.span(), true),
        "the routine prints the dump itself; SucceedIfAnswered judges it");
    ctx.SucceedIfAnswered();
    ReturnToFirmware(ctx);
}

bool RunInformationPath(Context& ctx) {
    const InfoRoute route = RouteOf(ctx);
    // The list file is needed before anything is sent.
    if (route == InfoRoute::MarkBad && !RequireWords(ctx, kFirstValue, "1.txt")) {
        return false;
    }
    if (!RunPrelude(ctx)) {
        return false;
    }
    switch (route) {
        case InfoRoute::Preparation:
            return true;
        case InfoRoute::Dump:
            if (ctx.SwitchHas("-dumpp")) {
                RunPhysicalDump(ctx);
            } else {
                RunRedundantDump(ctx);
            }
            return false;
        case InfoRoute::MarkBad:
            RunMarkBad(ctx);
            return false;
        case InfoRoute::CodeBlockCheck:
            break;
    }
    if (!CheckCodeBlock(ctx)) {
        return false;
    }
    if (ctx.SwitchHas("-wisp")) {
        return true;
    }
    RunInformationReadout(ctx);
    return false;
}

}  // namespace tamflash
