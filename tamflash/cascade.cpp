#include "tamflash/cascade.h"

#include <span>

#include "devcmd/commands.h"
#include "tamflash/prompt.h"
#include "tamflash/shared/failed_step.h"
#include "tamflash/shared/mode_switch.h"
#include "tamflash/startup.h"
#include "tamflash/write_guard.h"

namespace tamflash {

namespace {

constexpr std::uint8_t kWriteTestOperation = 0xAA;
constexpr std::uint32_t kWriteTestSectorSize = 512;
constexpr std::uint16_t kWriteTestSectors = 8;
constexpr std::uint8_t kIspResetFunction = 0x03;
constexpr std::uint8_t kIspResetParameter = 0x10;

// Runs the first step of `steps` whose text the switch contains; true when one matched (a
// refused write ends the run as well).
template <std::size_t N>
bool RunFirstMatch(Context& ctx, const CommandSet& commands, const SwitchStep (&steps)[N]) {
    for (const SwitchStep& step : steps) {
        if (ctx.SwitchHas(step.text)) {
            if (!step.writes || MayWrite(ctx)) {
                ctx.dev.failedRequests = 0;  // the command's own requests judge its readout
                (commands.*step.entry)(ctx);
            }
            return true;
        }
    }
    return false;
}

template <std::size_t N>
bool SwitchHasAny(const Context& ctx, const char* const (&texts)[N]) {
    for (const char* text : texts) {
        if (ctx.SwitchHas(text)) {
            return true;
        }
    }
    return false;
}

// The default path for a switch that nothing has matched yet. True: go on with the flash
// preparation.
bool RunDefaultPath(Context& ctx, const CommandSet& commands) {
    // Everything from here on writes: ISP control, NOR programming, the flash preparation.
    if (!MayWrite(ctx)) {
        return false;
    }
    // Every command of this path assumes the controller switched off its firmware.
    if (!StepAnswered(ctx, devcmd::TurnOffISP(ctx.dev), "TurnOffISP",
                      "the command was not run and nothing was written. Check the drive and run again.",
                      HowItFailed::Omitted)) {
        return false;
    }
    if (ctx.SwitchHas(kIspResetSwitch)) {
        ctx.dev.failedRequests = 0;
        commands.ispReset(ctx);
        return false;
    }
    for (const NorStep& step : kNorEndingSteps) {
        if (ctx.SwitchHas(step.text)) {
            ctx.Conclude(commands.norFlash(ctx, step.mode));
            ReturnToFirmware(ctx);
            return false;
        }
    }
    if (ctx.SwitchHas(kNorProgramStep.text)) {
        if (!commands.norFlash(ctx, kNorProgramStep.mode)) {
            ctx.Fail();
            return false;
        }
        ctx.Succeed();
        if (!ReturnToFirmware(ctx) ||
            !StepAnswered(ctx, devcmd::TurnOffISP(ctx.dev), "TurnOffISP",
                          "the NOR is programmed; the flash preparation after it was not run.",
                          HowItFailed::Omitted)) {
            return false;
        }
    }
    return true;
}

}  // namespace

void RunTurnOnIsp(Context& ctx) {
    ctx.Conclude(ReturnToFirmware(ctx));
}

void RunWriteTest(Context& ctx) {
    ctx.out.Write("\ntest");
    // The test pattern lands on the drive's first sectors: its partition table and boot sector.
    if (!Confirm(ctx,
                 "\nThe write test overwrites LBA 0-7 (4096 bytes) of the drive, its partition table "
                 "included. Go on (Y/N)?")) {
        ctx.out.Write("\nThe write test was not run: nothing written.\n");
        return;
    }
    ctx.dev.sectorSize = kWriteTestSectorSize;
    const std::size_t length = std::size_t{kWriteTestSectors} * kWriteTestSectorSize;
    devcmd::ContinueRegardless(
        devcmd::VendorWriteTest(ctx.dev, kWriteTestOperation, 0, kWriteTestSectors,
                                ctx.ReadBuffer.span().first(std::min(length, ctx.ReadBuffer.size))),
        "counted in failedRequests; SucceedIfAnswered judges the run");
    ctx.SucceedIfAnswered();
}

void RunIspReset(Context& ctx) {
    if (!devcmd::ISPControl(ctx.dev, kIspResetFunction, kIspResetParameter)) {
        ctx.out.Write(
            "\nThe reset request failed: the controller was not reset; unplug the drive and plug it in "
            "again.\n");
    }
    ctx.SucceedIfAnswered();
}

bool SwitchMayWrite(const Context& ctx) {
    for (const std::span<const SwitchStep> steps : {std::span<const SwitchStep>(kBeforeReadiness),
                                                    std::span<const SwitchStep>(kBeforeIdentification)}) {
        for (const SwitchStep& step : steps) {
            if (ctx.SwitchHas(step.text)) {
                return step.writes;
            }
        }
    }
    if (ctx.SwitchHas(kSdTestSwitch)) {
        return true;
    }
    for (const SwitchStep& step : kAfterIdentification) {
        if (ctx.SwitchHas(step.text)) {
            return step.writes;
        }
    }
    // Of the information path only "-dumpr" never writes; every other switch goes on into the
    // default path, which does.
    constexpr const char* kWritingOrAsking[] = {"-rinfo", "-wisp", "-dumpp", "-markbad"};
    if (ctx.SwitchHas("-dumpr") && !SwitchHasAny(ctx, kWritingOrAsking)) {
        return false;
    }
    return true;
}

void RunCascade(Context& ctx, const CommandSet& commands) {
    if (RunFirstMatch(ctx, commands, kBeforeReadiness)) {
        return;
    }
    PollReadiness(ctx);
    if (RunFirstMatch(ctx, commands, kBeforeIdentification)) {
        return;
    }
    if (!IdentifyAgain(ctx)) {
        return;
    }
    // The card test goes on like an unmatched switch when no card, or a single card, was tested.
    if (ctx.SwitchHas(kSdTestSwitch) && (!MayWrite(ctx) || !commands.sdTest(ctx))) {
        return;
    }
    if (RunFirstMatch(ctx, commands, kAfterIdentification)) {
        return;
    }
    if (SwitchHasAny(ctx, kInformationSwitches)) {
        if (SwitchHasAny(ctx, kWritingInformationSwitches) && !MayWrite(ctx)) {
            return;
        }
        // Only "-wisp" goes on, skipping the default path, into the flash preparation.
        ctx.dev.failedRequests = 0;
        if (!commands.informationPath(ctx)) {
            return;
        }
    } else if (!RunDefaultPath(ctx, commands)) {
        return;
    }
    if (!commands.flashPreparation(ctx)) {
        ctx.Fail();  // a command that got this far (-nor, a card test) did not finish its run
        return;
    }
    if (RunFirstMatch(ctx, commands, kMaintenance)) {
        return;
    }
    if (SwitchHasAny(ctx, kFirmwareWriteSwitches)) {
        commands.firmwareWrite(ctx);
    }
    // Any other switch ends here, after the flash preparation.
}

}  // namespace tamflash
