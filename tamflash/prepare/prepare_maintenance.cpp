// The block maintenance commands after the flash preparation: range erase, revert scan and
// block check. They set the routines' arguments from the command line and run them.
#include "devcmd/commands.h"
#include "devcmd/device_layout.h"
#include "tamflash/arguments.h"
#include "tamflash/media/block_check.h"
#include "tamflash/media/block_erase.h"
#include "tamflash/media/isp_loader.h"
#include "tamflash/prepare/prepare_commands.h"
#include "tamflash/shared/failed_step.h"
#include "tamflash/shared/flash_params_request.h"
#include "tamflash/shared/mode_switch.h"

namespace tamflash {

namespace {

using devcmd::kXdataPage;
constexpr std::uint8_t kHighestCheckMode = 4;
constexpr std::uint8_t kIspEnabledCheck = 4;

// Writes one byte to an XDATA register and reads it back into WriteBuffer: the outcome of the
// read-back, whose reply byte is what the controller holds. A read-back that failed says nothing
// about the register, whatever the buffer still holds.
devcmd::RequestOutcome WriteRegister(Context& ctx, std::uint16_t address, std::uint8_t value) {
    ctx.WriteBuffer[0] = value;
    devcmd::ContinueRegardless(devcmd::WriteXdata(ctx.dev, address, 1, {ctx.WriteBuffer.data, kXdataPage}),
                               "the read-back decides");
    return devcmd::ReadXdata(ctx.dev, address, {ctx.WriteBuffer.data, kXdataPage}, 0, false);
}

// Programs one revert register and prints ",<name>=%x" with what the controller holds; false
// (with a line saying so) when the read-back failed.
bool ProgramRevertRegister(Context& ctx, const char* name, std::uint16_t address, std::uint8_t value) {
    const devcmd::RequestOutcome readBack = WriteRegister(ctx, address, value);
    if (!readBack) {
        ctx.out.Printf(
            "\nXDATA %x (%s) could not be read back: its value is not known, so no block is scanned.\n",
            address, name);
        ctx.Fail();
        return false;
    }
    ctx.out.Printf(",%s=%x", name, readBack.ReplyByte());
    return true;
}

}  // namespace

void RunEraseRange(Context& ctx) {
    ctx.StartAddr = WordAsHexOr(ctx, kFirstValue, 0);
    ctx.SectorNumber = WordAsHexOr(ctx, kSecondValue, media::kToEndOfFlash);
    ctx.out.Printf("Erase StartAddr=%x,SectorNumber=%x\n", ctx.StartAddr, ctx.SectorNumber);
    ctx.Chkblk_mode = ctx.SwitchHas("-er3") ? 3 : 1;
    media::EraseBlockRange(ctx);
}

void RunRevert(Context& ctx) {
    if (!ProgramRevertRegister(ctx, "VoltageCTRL_revert", devcmd::xdata::kVoltage,
                               ctx.revert.VoltageCTRL_revert) ||
        !ProgramRevertRegister(ctx, "FlashTiming_revert", devcmd::xdata::kFlashTiming,
                               ctx.revert.FlashTiming_revert)) {
        return;
    }
    ctx.out.Write("\n");
    ctx.out.Printf("revert,SectorNumber=%x\n", ctx.SectorNumber);
    if (HasWord(ctx, kFirstValue)) {
        ctx.StartAddr = WordAsHex(ctx, kFirstValue);
    }
    ctx.out.Printf(",StartAddr=%x\n", ctx.StartAddr);
    media::ScanBlocksWriteVerify(ctx);
}

void RunCheckBlocks(Context& ctx) {
    ctx.Chkblk_mode = static_cast<std::uint8_t>(WordAsHexOr(ctx, kFirstValue, 0));
    ctx.out.Printf("\nChkblk_mode=%x", ctx.Chkblk_mode);
    if (ctx.Chkblk_mode > kHighestCheckMode) {
        ctx.out.Printf("\nThe check mode must be 0 to 4 (see the usage text); nothing checked\n");
        return;
    }
    if (ctx.dev.failedInRun != 0) {
        // The steps before the check print nothing for some of their requests.
        ctx.out.Printf(
            "\n%u request(s) before the check failed, the last a %s: the controller may not be prepared "
            "as the check needs; the check goes on, but run it again\n",
            ctx.dev.failedInRun,
            ctx.dev.lastFailedRequest != nullptr ? ctx.dev.lastFailedRequest : "request");
        ctx.Fail();
    }
    ctx.WriteBuffer[0] = 0;
    // A failed step of the check's preparation fails the run even when the check completes.
    StepAnswered(
        ctx, devcmd::WriteXdata(ctx.dev, devcmd::xdata::kCheckState, 1, {ctx.WriteBuffer.data, kXdataPage}),
        "WriteXdata", "the check state was not cleared; the check goes on", HowItFailed::Shown);
    if (ctx.Chkblk_mode != kIspEnabledCheck) {
        StepAnswered(ctx, devcmd::TurnOffISP(ctx.dev), "TurnOffISP",
                     "the ISP code load next decides whether the check can run", HowItFailed::Shown);
        // No check without the ISP code or the plane pairing; the way out returns the controller to
        // its firmware, and says so when it does not.
        if (!media::InitISP(ctx)) {
            ReturnToFirmware(ctx);
            return;
        }
        // The flash parameters read next would not say how the planes pair: no zone can be read
        // right.
        if (!StepAnswered(ctx, devcmd::DualDetect(ctx.dev, 0), "DualDetect", "no block was checked",
                          HowItFailed::Shown)) {
            ReturnToFirmware(ctx);
            return;
        }
    }
    if (!RequestFlashParams(ctx, ctx.ReadBuffer.span())) {
        return;
    }
    media::CheckFlashBlocks(ctx);
}

}  // namespace tamflash
