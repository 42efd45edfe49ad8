#include "tamflash/cascade.h"

#include "devcmd/commands.h"
#include "tamflash/startup.h"
#include "tamflash/write_guard.h"

namespace tamflash {

namespace {

// A switch test whose match runs one command and ends the run. `writes`: the command sends
// requests that change the flash, the controller's memory or its mode, so a device outside the
// family must be confirmed first.
struct SwitchStep {
    const char* text;
    CommandSet::Entry CommandSet::*entry;
    bool writes;
};

// Tested before the readiness poll.
constexpr SwitchStep kBeforeReadiness[] = {
    {"-T1", &CommandSet::counterMonitor, false}, {"-T2", &CommandSet::codeMemoryCompare, false},
    {"-on", &CommandSet::turnOnIsp, true},       {"-5", &CommandSet::xdataDump, false},
    {"-WFIFO", &CommandSet::writeFifo, true},    {"-LTT", &CommandSet::loopTransferTest, true},
};

// Tested after the readiness poll, before the second identification.
constexpr SwitchStep kBeforeIdentification[] = {
    {"-test", &CommandSet::writeTest, true},
    {"-login", &CommandSet::login, true},
    {"-1", &CommandSet::timingRefresh, true},
    {"-rc", &CommandSet::readCapacity, false},
};

// Tested after the card test, before the information path.
constexpr SwitchStep kAfterIdentification[] = {
    {"-checkram", &CommandSet::checkRam, true},
    {"-RR", &CommandSet::repeatedRead, false},
    {"-P3", &CommandSet::autoRunAndPortStatus, true},
    {"-swwp", &CommandSet::writeProtectSwitch, true},
    {"-dump1", &CommandSet::dump1, false},
};

// Switches that enter the information path; of these only "-wisp" and "-markbad" write without a
// question of their own (the others ask before they rewrite anything).
constexpr const char* kInformationSwitches[] = {"-rinfo", "-wisp", "-dumpp", "-dumpr", "-markbad"};
constexpr const char* kWritingInformationSwitches[] = {"-wisp", "-markbad"};

// NOR flash switches that end after their mode; "-nore" and "-norr" come before "-nor".
struct NorStep {
    const char* text;
    int mode;
};
constexpr NorStep kNorEndingSteps[] = {{"-nore", 1}, {"-norr", 2}};
constexpr int kNorProgramMode = 0;

// Tested after the flash preparation.
constexpr SwitchStep kMaintenance[] = {
    {"-er3", &CommandSet::eraseRange, true},
    {"-er1", &CommandSet::eraseRange, true},
    {"-revert", &CommandSet::revert, true},
    {"-chkblk", &CommandSet::checkBlocks, true},
};

// Any of these (a bare "0" anywhere included) runs the information and firmware write.
constexpr const char* kFirmwareWriteSwitches[] = {"-wisp", "0", "-winfo"};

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
    devcmd::TurnOffISP(ctx.dev);
    if (ctx.SwitchHas("-res")) {
        commands.ispReset(ctx);
        return false;
    }
    for (const NorStep& step : kNorEndingSteps) {
        if (ctx.SwitchHas(step.text)) {
            commands.norFlash(ctx, step.mode);
            devcmd::TurnOnISP(ctx.dev);
            return false;
        }
    }
    if (ctx.SwitchHas("-nor")) {
        if (!commands.norFlash(ctx, kNorProgramMode)) {
            return false;
        }
        devcmd::TurnOnISP(ctx.dev);
        devcmd::TurnOffISP(ctx.dev);
    }
    return true;
}

}  // namespace

void RunTurnOnIsp(Context& ctx) {
    devcmd::TurnOnISP(ctx.dev);
}

void RunWriteTest(Context& ctx) {
    ctx.out.Write("\ntest");
    ctx.dev.sectorSize = kWriteTestSectorSize;
    const std::size_t length = std::size_t{kWriteTestSectors} * kWriteTestSectorSize;
    devcmd::VendorWriteTest(ctx.dev, kWriteTestOperation, 0, kWriteTestSectors,
                            ctx.ReadBuffer.span().first(std::min(length, ctx.ReadBuffer.size)));
}

void RunIspReset(Context& ctx) {
    devcmd::ISPControl(ctx.dev, kIspResetFunction, kIspResetParameter);
}

void RunCascade(Context& ctx, const CommandSet& commands) {
    if (RunFirstMatch(ctx, commands, kBeforeReadiness)) {
        return;
    }
    PollReadiness(ctx);
    if (RunFirstMatch(ctx, commands, kBeforeIdentification)) {
        return;
    }
    IdentifyAgain(ctx);
    // The card test goes on like an unmatched switch when no card, or a single card, was tested.
    if (ctx.SwitchHas("-TSD") && (!MayWrite(ctx) || !commands.sdTest(ctx))) {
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
        if (!commands.informationPath(ctx)) {
            return;
        }
    } else if (!RunDefaultPath(ctx, commands)) {
        return;
    }
    if (!commands.flashPreparation(ctx)) {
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
