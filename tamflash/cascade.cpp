#include "tamflash/cascade.h"

#include "devcmd/commands.h"
#include "tamflash/startup.h"

namespace tamflash {

namespace {

// A switch test whose match runs one command and ends the run.
struct SwitchStep {
    const char* text;
    CommandSet::Entry CommandSet::*entry;
};

// Tested before the readiness poll.
constexpr SwitchStep kBeforeReadiness[] = {
    {"-T1", &CommandSet::counterMonitor}, {"-T2", &CommandSet::codeMemoryCompare},
    {"-on", &CommandSet::turnOnIsp},      {"-5", &CommandSet::xdataDump},
    {"-WFIFO", &CommandSet::writeFifo},   {"-LTT", &CommandSet::loopTransferTest},
};

// Tested after the readiness poll, before the second identification.
constexpr SwitchStep kBeforeIdentification[] = {
    {"-test", &CommandSet::writeTest},
    {"-login", &CommandSet::login},
    {"-1", &CommandSet::timingRefresh},
    {"-rc", &CommandSet::readCapacity},
};

// Tested after the card test, before the information path.
constexpr SwitchStep kAfterIdentification[] = {
    {"-checkram", &CommandSet::checkRam},
    {"-RR", &CommandSet::repeatedRead},
    {"-P3", &CommandSet::autoRunAndPortStatus},
    {"-swwp", &CommandSet::writeProtectSwitch},
    {"-dump1", &CommandSet::dump1},
};

// Switches that enter the information path.
constexpr const char* kInformationSwitches[] = {"-rinfo", "-wisp", "-dumpp", "-dumpr", "-markbad"};

// NOR flash switches that end after their mode; "-nore" and "-norr" come before "-nor".
struct NorStep {
    const char* text;
    int mode;
};
constexpr NorStep kNorEndingSteps[] = {{"-nore", 1}, {"-norr", 2}};
constexpr int kNorProgramMode = 0;

// Tested after the flash preparation.
constexpr SwitchStep kMaintenance[] = {
    {"-er3", &CommandSet::eraseRange},
    {"-er1", &CommandSet::eraseRange},
    {"-revert", &CommandSet::revert},
    {"-chkblk", &CommandSet::checkBlocks},
};

// Any of these (a bare "0" anywhere included) runs the information and firmware write.
constexpr const char* kFirmwareWriteSwitches[] = {"-wisp", "0", "-winfo"};

constexpr std::uint8_t kWriteTestOperation = 0xAA;
constexpr std::uint32_t kWriteTestSectorSize = 512;
constexpr std::uint16_t kWriteTestSectors = 8;
constexpr std::uint8_t kIspResetFunction = 0x03;
constexpr std::uint8_t kIspResetParameter = 0x10;

// Runs the first step of `steps` whose text the switch contains; true when one ran.
template <std::size_t N>
bool RunFirstMatch(Context& ctx, const CommandSet& commands, const SwitchStep (&steps)[N]) {
    for (const SwitchStep& step : steps) {
        if (ctx.SwitchHas(step.text)) {
            (commands.*step.entry)(ctx);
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
    if (ctx.SwitchHas("-TSD") && !commands.sdTest(ctx)) {
        return;
    }
    if (RunFirstMatch(ctx, commands, kAfterIdentification)) {
        return;
    }
    if (SwitchHasAny(ctx, kInformationSwitches)) {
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
