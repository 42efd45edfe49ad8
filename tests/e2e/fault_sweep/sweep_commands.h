#pragma once
// The commands the sweep runs: how each is started, what it may touch, and how the bench tells
// that the result it claims is really on the drive.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/fault_sweep/sweep_bench.h"

namespace sweep {

// What a command may do to the information block that was on the drive before it ran.
enum class InfoRule {
    Keep,       // left exactly as it was
    KeepValid,  // still found at start-up (the command may rewrite it)
    Replace,    // the command writes a new one: lost only when the command said it failed
    Erase,      // the command's purpose is to remove it
};

// The drive before the run and what the clean run of the command showed.
struct Baseline {
    Reading reading;                                     // the prepared drive, after a power cycle
    std::vector<std::vector<std::uint8_t>> infoSectors;  // every sector of the information block
    std::string codeImage;                               // the image the clean run wrote, if any
};

struct Verdict {
    const ToolRun& run;
    const Reading& reading;
    const Baseline& baseline;
    SweepBench& bench;
};

struct SweepCommand {
    std::string name;   // as the sweep reports it
    std::string args;   // the words after the drive
    std::string input;  // answers to the prompts
    StartState start;
    InfoRule info = InfoRule::Keep;
    std::function<std::set<std::uint32_t>(const SweepBench&)> target;  // blocks it may erase or program
    bool relocates = false;  // skips failed blocks: may also touch two blocks past its clean run's
    std::vector<std::string> successLines;  // any of these claims the result
    // Empty when the promised result is on the drive, else what is missing. Checked when the run
    // claims success, or, for a command without a success line, when it reported no failure.
    std::function<std::string(const Verdict&)> result;
    bool needsInfoBlock = false;  // a repeat can only work while an information block is stored
    // What a repeat run without the fault must reach, when less than `result` (data that a failed
    // run lost and said so cannot come back). Empty: `result`.
    std::function<std::string(const Verdict&)> goal = {};
    // A count or list the run printed (bad blocks, dumped bytes, card sizes) that is not what the
    // bench itself reads; empty when it agrees or nothing was printed. Checked on every run.
    std::function<std::string(const Verdict&)> count = {};
    bool targetFromClean = false;  // its blocks are the ones its clean run touched
    bool erasesOnPurpose = false;  // erasing the blocks that held data is what the user asked for
    // Starts its write again one block further after a block that does not program, pass after
    // pass: a run of kFailingRun such blocks must not stop it.
    bool movesPastFailedBlocks = false;
};

const std::vector<SweepCommand>& SweepCommands();
// The commands run on a drive of another controller or flash than the default one.
bool RunsOnEverySetup(const SweepCommand& c);
// The blocks of a hex dump as the device layer prints them, one entry per dump.
std::vector<std::vector<std::uint8_t>> HexDumps(const std::string& output);

bool ClaimsSuccess(const SweepCommand& c, const std::string& output);
// The device layer's failure reports and the commands' own error lines.
bool ReportsFailure(const std::string& output);
// The image file whose code pieces the information block's code bank names, or "" when the
// sectors it names hold none of them.
std::string CodeImageNamedBy(SweepBench& bench, const std::vector<std::uint8_t>& info);

// A number in upper-case hex without a prefix, as the tool's switches and lines write it.
inline std::string Hex(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", v);
    return text;
}

}  // namespace sweep
