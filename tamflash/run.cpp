#include "tamflash/run.h"

#include "platform/host_volume.h"
#include "tamflash/usage.h"

namespace tamflash {

namespace {

constexpr std::size_t kWordsWithSwitch = 3;
constexpr const char* kDefaultProgramName = "tamflash";

}  // namespace

RunEnvironment HostEnvironment() {
    RunEnvironment env;
    env.openVolume = platform::OpenHostVolume;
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
            return kExitRunCompleted;
        }
    }
    if (!OpenDrive(ctx, env.openVolume)) {
        return kExitOpenFailed;
    }
    IdentifyGeneration(ctx);
    RunCascade(ctx, env.commands);
    return kExitRunCompleted;
}

}  // namespace tamflash
