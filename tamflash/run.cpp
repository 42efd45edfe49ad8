#include "tamflash/run.h"

#include "platform/host_volume.h"
#include "tamflash/usage.h"

namespace tamflash {

namespace {

constexpr std::size_t kWordsWithSwitch = 3;
constexpr const char* kDefaultProgramName = "tamflash";

}  // namespace

int ExitStatusOf(const Verdict& verdict) {
    switch (verdict.refusal) {
        case Refusal::NotFamily:
            return kExitNotFamily;
        case Refusal::DriveHeld:
            return kExitDriveHeld;
        case Refusal::None:
            break;
    }
    return verdict.succeeded && !verdict.failed ? kExitSuccess : kExitFailed;
}

RunEnvironment HostEnvironment() {
    RunEnvironment env;
    env.openVolume = platform::OpenHostVolume;
    env.lockDrive = platform::LockHostDrive;
    env.findFile = [](std::string_view name) { return platform::FindFile(".", name); };
    return env;
}

int Run(Context& ctx, const RunEnvironment& env) {
    if (ctx.WordCount() < kWordsWithSwitch) {
        const char* program = ctx.words.empty() ? kDefaultProgramName : ctx.words[0].c_str();
        PrintUsage(ctx.out, program, env.findFile(kUsageImageName));
        return kExitUsage;
    }
    AllocateStartupBuffers(ctx);
    for (const OfflineUtility& utility : kOfflineUtilities) {
        if (ctx.words[1].find(utility.text) != std::string::npos) {
            (env.commands.*utility.entry)(ctx);
            return ExitStatusOf(ctx.verdict);
        }
    }
    // One writer per drive, for the whole run: taken before the drive is opened, so a second
    // program never waits on the first one's requests.
    std::unique_ptr<platform::DriveLock> writer;
    std::uint32_t lockError = 0;
    if (env.lockDrive && SwitchMayWrite(ctx)) {
        platform::DriveLockResult locked = env.lockDrive(ctx.words[1]);
        if (locked.heldElsewhere) {
            ctx.out.Printf(
                "\nDrive %s is held by another program writing to it: nothing was sent. Run again when it "
                "has finished.\n",
                ctx.words[1].c_str());
            return kExitDriveHeld;
        }
        writer = std::move(locked.lock);
        lockError = writer ? 0 : locked.error;
    }
    if (!OpenDrive(ctx, env.openVolume)) {
        return kExitOpenFailed;
    }
    if (lockError != 0) {
        ctx.out.Printf("\nThe lock of %s could not be taken (error %u): nothing was sent.\n",
                       ctx.words[1].c_str(), static_cast<unsigned>(lockError));
        return kExitOpenFailed;
    }
    IdentifyGeneration(ctx);
    RunCascade(ctx, env.commands);
    return ExitStatusOf(ctx.verdict);
}

}  // namespace tamflash
