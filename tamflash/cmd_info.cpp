// "-dump1", and the common prelude of "-rinfo", "-wisp", "-dumpp", "-dumpr" and "-markbad"
// with the code block check that "-rinfo" and "-wisp" share.
#include <array>
#include <cstring>

#include "devcmd/byte_order.h"
#include "devcmd/commands.h"
#include "tamflash/arguments.h"
#include "tamflash/commands.h"
#include "tamflash/info_address.h"
#include "tamflash/info_constants.h"
#include "tamflash/info_dumps.h"
#include "tamflash/info_markbad.h"
#include "tamflash/info_readout.h"
#include "tamflash/media/isp_loader.h"
#include "tamflash/records/flash_params.h"

namespace tamflash {

namespace {

// "-dump1" reads through the controller's high address window.
constexpr std::uint32_t kHighWindow = 0xFE000000;
constexpr std::uint32_t kDump1SectorSize = 512;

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

// The code block address as the controller keeps it (compact form).
std::uint32_t ReadStoredCodeAddress(Context& ctx) {
    devcmd::ReadXdata(ctx.dev, devcmd::xdata::kCodeBlockAddress, ctx.ReadBuffer.span(), 0, false);
    return devcmd::Be16(ctx.ReadBuffer.data);
}

// The prelude's steps up to the flash parameters; false when the command ends.
bool RunPrelude(Context& ctx) {
    devcmd::Device& d = ctx.dev;
    if (HasWord(ctx, kFirstValue)) {
        ctx.Code_Addr = WordAsHex(ctx, kFirstValue);
    } else {
        ctx.Code_Addr = ReadStoredCodeAddress(ctx);
        ctx.out.Printf("\nCode_Addr=%x", ctx.Code_Addr);
        // A drive that was never programmed has no information block to read out.
        if (ctx.Code_Addr > kUnprogrammedAbove && ctx.SwitchHas("-rinfo")) {
            devcmd::TurnOnISP(d);
            return false;
        }
    }
    if (!media::InitISP(ctx)) {
        devcmd::TurnOnISP(d);
        return false;
    }
    devcmd::DualDetect(d, 0);
    devcmd::ReadXdata(d, devcmd::xdata::kDualDetect, ctx.ReadBuffer.span(), 0, false);
    ctx.out.Printf("\nDUAL_detect=%x,", ctx.ReadBuffer[0]);
    devcmd::GetPhyInquiry(d, kFlashParamsQuery, ctx.ReadBuffer.span());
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
    devcmd::ReadPHYSectors(ctx.dev, ctx.Code_Addr, 1, ctx.ReadBuffer.span(), false);
    if (ctx.ReadBuffer[0] != kInfoSignatureFirstByte) {
        ctx.out.Write("\nCIS not find");
        return false;
    }
    return true;
}

}  // namespace

void RunDump1(Context& ctx) {
    if (!RequireWords(ctx, kSecondValue, "StartAddr SectorNumber ii")) {
        return;
    }
    const std::uint16_t count = WordAsHex(ctx, kSecondValue);
    if (const char* problem = SectorCountProblem(count, kDump1SectorSize, ctx.ReadBuffer.size)) {
        ctx.out.Printf("\nSectorNumber=%x refused: %s (at most %zx bytes).\n", count, problem,
                       ctx.ReadBuffer.size);
        return;
    }
    ctx.Code_Addr = ReadStoredCodeAddress(ctx);
    if (ctx.Code_Addr > kUnprogrammedAbove) {
        devcmd::TurnOnISP(ctx.dev);
        return;
    }
    ctx.StartAddr = kHighWindow | WordAsHex(ctx, kFirstValue);
    ctx.SectorNumber = count;
    const std::uint16_t ii = WordAsHexOr(ctx, kThirdValue, 1);
    ctx.dev.sectorSize = kDump1SectorSize;
    ctx.out.Printf("\nStartAddr=%x,SectorNumber=%x,ii=%x", ctx.StartAddr, ctx.SectorNumber, ii);
    devcmd::ReadPHYSectors(ctx.dev, ctx.StartAddr, ctx.SectorNumber, ctx.ReadBuffer.span(), true);
    devcmd::TurnOnISP(ctx.dev);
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
