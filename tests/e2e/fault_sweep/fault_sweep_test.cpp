// The fault sweep: each destructive or verdict-printing command of tamflash runs on a bench drive
// once clean, to count its requests, then once with a failure at every request position (platform
// failure, CHECK CONDITION, the drive dropping off), once with every block it touches failing to
// erase or to program, once on a drive whose write keys differ from the tool's, with bit flips in
// the information and firmware sectors, and with a drive that is not ready. After each run the
// bench's own reading of the drive (its audit, bad-block marks and spare writes included, and its
// start-up search after a power cycle) must agree with what the tool said, a count or dump it
// printed must be what the bench holds, nothing outside the command's blocks may have changed, a
// failure must leave a trace in the output, and a repeat run without the fault must succeed.
// The default drive runs every command; the other controllers and flash geometries run the
// commands that depend on geometry. Positions are sampled (seeded); SWEEP_ALL_POSITIONS=1 runs
// every position of every command on every drive.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "devcmd/byte_order.h"
#include "tests/e2e/fault_sweep/known_open_faults.h"
#include "tests/e2e/fault_sweep/sweep_bench.h"
#include "tests/e2e/fault_sweep/sweep_commands.h"

namespace sweep {

namespace {

constexpr std::size_t kMaxPositions = 24;        // more requests than this are sampled
constexpr std::size_t kMaxPositionsOther = 6;    // the same on the drives other than the default
constexpr std::uint32_t kSampleSeed = 0x5EED12;  // the same positions on every run
constexpr std::uint32_t kCleanRequestLimit = 200000;
constexpr std::uint32_t kRequestLimitFactor = 20;  // retries may multiply a command's requests
constexpr std::uint32_t kRequestLimitSlack = 1000;
constexpr std::uint32_t kRelocationBlocks = 2;  // past a failed block: one retry, and one more

const char* FaultName(Fault f) {
    switch (f) {
        case Fault::None:
            return "clean";
        case Fault::Platform:
            return "platform";
        case Fault::Check:
            return "check";
        case Fault::Removed:
            return "removed";
        case Fault::EraseFail:
            return "erase-fail";
        case Fault::ProgramFail:
            return "program-fail";
        case Fault::ProgramFailRun:
            return "program-fail-run";
        case Fault::ForeignKeys:
            return "foreign-keys";
        case Fault::InfoBitFlip:
            return "info-bitflip";
        case Fault::CodeBitFlip:
            return "code-bitflip";
        case Fault::NotReady:
            return "not-ready";
    }
    return "?";
}

// Every position when there are few; otherwise one in each of `most` equal strides, at a
// seeded random place inside it, and the last request.
bool AllPositions() {
    const char* all = std::getenv("SWEEP_ALL_POSITIONS");
    return all != nullptr && *all != 0 && *all != '0';
}

std::vector<std::uint32_t> Positions(std::uint32_t n, std::size_t most) {
    std::vector<std::uint32_t> at;
    if (n <= most || AllPositions()) {
        for (std::uint32_t k = 1; k <= n; ++k) {
            at.push_back(k);
        }
        return at;
    }
    std::mt19937 rng(kSampleSeed);
    for (std::size_t i = 0; i < most; ++i) {
        const auto lo = static_cast<std::uint32_t>(i * n / most) + 1;
        const auto hi = std::max(lo, static_cast<std::uint32_t>((i + 1) * n / most));
        at.push_back(std::uniform_int_distribution<std::uint32_t>(lo, hi)(rng));
    }
    if (at.back() != n) {
        at.push_back(n);
    }
    return at;
}

std::set<std::uint32_t> Touched(const Reading& r) {
    std::set<std::uint32_t> blocks = r.erasedBlocks;
    blocks.insert(r.programmedBlocks.begin(), r.programmedBlocks.end());
    return blocks;
}

struct Violation {
    Fault fault;
    std::uint32_t at;
    std::string assertion;
    std::string detail;
    std::string outputTail;
};

std::string Tail(const std::string& text) {
    constexpr std::size_t kShown = 300;
    return text.size() <= kShown ? text : "..." + text.substr(text.size() - kShown);
}

class Sweeper {
  public:
    Sweeper(SweepBench& bench, const SweepCommand& command) : bench_(bench), c_(command) {}

    void TakeBaseline() {
        bench_.Prepare(c_.start);
        usedBefore_ = bench_.NonBlankBlocks();
        if (!c_.erasesOnPurpose) {
            for (std::uint32_t b : usedBefore_) {
                heldBefore_[b] = bench_.BlockWithSpare(b);
            }
        }
        base_.reading = bench_.Read();
        if (base_.reading.HasInfo()) {
            const sim::FlashProfile& p = bench_.Profile();
            for (std::uint32_t s = 0; s < p.maxPhySectors; ++s) {
                base_.infoSectors.push_back(bench_.Sector(base_.reading.codeBlock / p.maxPhySectors, s));
            }
        }
    }

    // The clean run: its request count, the blocks it touched and the code it wrote.
    Reading Clean() {
        // A command that skips failed blocks chooses its blocks as it goes: its clean run tells
        // where they are.
        allowed_ = c_.target(bench_);
        relocationsOpen_ = c_.relocates || c_.targetFromClean;
        const Reading r = RunOne(Fault::None, 0, kCleanRequestLimit);
        relocationsOpen_ = false;
        if (c_.targetFromClean) {
            allowed_ = Touched(r);
        }
        if (r.HasInfo() && !c_.successLines.empty()) {
            base_.codeImage = CodeImageNamedBy(bench_, r.info);
        }
        const std::set<std::uint32_t> touched = Touched(r);
        if (c_.relocates && !touched.empty()) {
            for (std::uint32_t b = *touched.begin(); b <= *touched.rbegin() + kRelocationBlocks; ++b) {
                allowed_.insert(b);
            }
        }
        return r;
    }

    void Run(Fault fault, std::uint32_t at, std::uint32_t cleanRequests, bool repeat = true) {
        RunOne(fault, at, std::max(cleanRequests * kRequestLimitFactor, cleanRequests + kRequestLimitSlack),
               repeat);
    }

    // The first block the clean run programmed for its code: past the information block.
    std::optional<std::uint32_t> FirstCodeBlock(const Reading& clean) const {
        for (std::uint32_t b : clean.programmedBlocks) {
            if (b != bench_.InfoBlockNumber()) {
                return b;
            }
        }
        return std::nullopt;
    }

    // A success line printed before the request it depends on shows only when the drive drops off
    // between the two: narrows the sampled removal positions down to the first one after which
    // each success line is printed.
    void NarrowDownVerdicts(std::uint32_t cleanRequests) {
        for (std::size_t i = 0; i < c_.successLines.size(); ++i) {
            for (;;) {
                std::optional<std::uint32_t> printed;
                for (const auto& [k, seen] : removedVerdicts_) {
                    if (seen[i]) {
                        printed = k;
                        break;
                    }
                }
                std::uint32_t missing = 0;
                for (const auto& [k, seen] : removedVerdicts_) {
                    if (printed && k < *printed && !seen[i]) {
                        missing = k;
                    }
                }
                if (!printed || *printed - missing <= 1) {
                    break;
                }
                Run(Fault::Removed, missing + (*printed - missing) / 2, cleanRequests, false);
            }
        }
    }

    const std::vector<Violation>& Violations() const { return violations_; }
    std::size_t ToolRuns() const { return toolRuns_; }

  private:
    Reading RunOne(Fault fault, std::uint32_t at, std::uint32_t limit, bool repeat = true) {
        bench_.Prepare(c_.start);
        bench_.Inject(fault, at);
        bench_.LimitRequests(limit);
        const ToolRun run = bench_.Tamflash(c_.args, c_.input);
        ++toolRuns_;
        const Reading r = bench_.Read();
        if (fault == Fault::None) {
            cleanOutput_ = run.output;
        }
        if (fault == Fault::Removed) {
            std::vector<bool>& seen = removedVerdicts_[at];
            for (const std::string& line : c_.successLines) {
                seen.push_back(run.output.find(line) != std::string::npos);
            }
        }
        Judge(fault, at, run, r);
        if (repeat && fault != Fault::None && !(c_.needsInfoBlock && !r.HasInfo())) {
            Repeat(fault, at, limit);
        }
        return r;
    }

    void Add(Fault fault, std::uint32_t at, const char* assertion, const std::string& detail,
             const ToolRun& run) {
        violations_.push_back({fault, at, assertion, detail, Tail(run.output)});
    }

    void Judge(Fault fault, std::uint32_t at, const ToolRun& run, const Reading& r) {
        if (run.stopped) {
            Add(fault, at, "bounded", "stopped by the bench's request limit or the wall-clock limit", run);
        }
        if (run.crashed) {
            Add(fault, at, "crash", "ended with status " + std::to_string(run.status), run);
        }
        const bool claimed = ClaimsSuccess(c_, run.output);
        const bool failed = ReportsFailure(run.output);
        // A command with a success line must print it only with the result in place; one without
        // must not end quietly without it.
        if (c_.successLines.empty() ? !failed : claimed) {
            if (const std::string missing = c_.result({run, r, base_, bench_}); !missing.empty()) {
                Add(fault, at, claimed ? "false-success" : "silent-failure",
                    (claimed ? "claims success but " : "reports no failure but ") + missing, run);
            }
        }
        // The write moves on past the blocks that do not program and ends with its result.
        if (fault == Fault::ProgramFailRun) {
            const std::string why = !claimed ? "printed no success line" : c_.result({run, r, base_, bench_});
            if (!why.empty()) {
                Add(fault, at, "gave-up",
                    "with " + std::to_string(kFailingRun) + " blocks in a row that do not program, the run " +
                        why,
                    run);
            }
        }
        // Once the drive is gone nothing is answered: a success line printed after the output left
        // the clean run's text vouches for a step whose requests got no answer.
        if (fault == Fault::Removed && r.faultFired) {
            std::size_t departs = 0;
            while (departs < run.output.size() && departs < cleanOutput_.size() &&
                   run.output[departs] == cleanOutput_[departs]) {
                ++departs;
            }
            for (const std::string& line : c_.successLines) {
                if (run.output.find(line, departs) != std::string::npos) {
                    Add(fault, at, "unanswered-verdict",
                        "prints \"" + line + "\" after the drive stopped answering", run);
                }
            }
        }
        // Past a run of failing blocks the write may go as many blocks further.
        const bool movedOn = fault == Fault::ProgramFailRun;
        std::string outside;
        for (std::uint32_t b : Touched(r)) {
            if (!allowed_.count(b) && !relocationsOpen_ &&
                !(movedOn && !allowed_.empty() && b > *allowed_.begin() &&
                  b <= *allowed_.rbegin() + kFailingRun)) {
                char text[16];
                std::snprintf(text, sizeof text, " %X", b);
                outside += text;
            }
        }
        if (!outside.empty()) {
            Add(fault, at, "outside-target", "erased, programmed or marked block(s)" + outside, run);
        }
        if (!r.overprogrammedBlocks.empty()) {
            std::string blocks;
            for (std::uint32_t b : r.overprogrammedBlocks) {
                blocks += " " + Hex(b);
            }
            Add(fault, at, "overprogram", "programmed over data that was not erased in block(s)" + blocks,
                run);
        }
        if (c_.count) {
            if (const std::string wrong = c_.count({run, r, base_, bench_}); !wrong.empty()) {
                Add(fault, at, "false-count", wrong, run);
            }
        }
        // A request that failed must show in the output: the same text as the clean run's says
        // nothing happened. The readiness poll counts only requests that got no answer at all: a
        // CHECK CONDITION to TEST UNIT READY is its "ready".
        const bool pollAnswered = fault == Fault::Check && r.failedRequest == "TestUnitReady";
        if ((fault == Fault::Platform || fault == Fault::Check || fault == Fault::Removed) && r.faultFired &&
            !pollAnswered && run.output == cleanOutput_) {
            Add(fault, at, "traceless",
                "a failed " + (r.failedRequest.empty() ? std::string("request") : r.failedRequest) +
                    " left the output exactly as in the clean run",
                run);
        }
        // With keys the drive refuses, nothing erased can be written back: only a backup file
        // keeps what the block held.
        if (fault == Fault::ForeignKeys && !c_.erasesOnPurpose) {
            std::string lost;
            for (std::uint32_t b : r.erasedBlocks) {
                if (usedBefore_.count(b) && !KeptInNamedBackup(b, run.output)) {
                    lost += " " + Hex(b);
                }
            }
            if (!lost.empty()) {
                Add(fault, at, "data-lost",
                    "erased block(s) that held data, kept in no backup file the output names:" + lost, run);
            }
        }
        JudgeInfoBlock(fault, at, run, r, claimed, failed);
    }

    // A backup file that the output names holds exactly what the block held before the run:
    // every sector and its spare area (the file's layout is in the README).
    bool KeptInNamedBackup(std::uint32_t block, const std::string& output) const {
        constexpr std::size_t kHeader = 32;
        const sim::FlashProfile& p = bench_.Profile();
        static const std::regex kName("tamflash_block_[0-9a-f]+(_[0-9]+)?\\.bak");
        const auto held = heldBefore_.find(block);
        if (held == heldBefore_.end()) {
            return false;
        }
        for (std::sregex_iterator name(output.begin(), output.end(), kName), end; name != end; ++name) {
            const std::vector<std::uint8_t> file = bench_.ReadWorkFile(name->str());
            if (file.size() != kHeader + held->second.size() ||
                std::string(file.begin(), file.begin() + 8) != "TFBLKBAK" ||
                devcmd::Be32(&file[12]) != block * p.maxLogSectors ||
                devcmd::Be32(&file[16]) != p.maxPhySectors || devcmd::Be32(&file[20]) != p.sectorSize ||
                devcmd::Be32(&file[24]) != sim::kSpareBytes) {
                continue;
            }
            if (std::equal(held->second.begin(), held->second.end(), file.begin() + kHeader)) {
                return true;
            }
        }
        return false;
    }

    void JudgeInfoBlock(Fault fault, std::uint32_t at, const ToolRun& run, const Reading& r, bool claimed,
                        bool failed) {
        if (!base_.reading.HasInfo()) {
            return;
        }
        switch (c_.info) {
            case InfoRule::Keep:
                if (r.codeBlock != base_.reading.codeBlock || r.info != base_.reading.info) {
                    Add(fault, at, "info-lost",
                        r.HasInfo() ? "the information block changed" : "the information block is gone", run);
                }
                break;
            case InfoRule::KeepValid:
                if (!r.HasInfo()) {
                    Add(fault, at, "info-lost", "the information block is gone", run);
                }
                break;
            case InfoRule::Replace:
                if (!r.HasInfo() && (claimed || !failed)) {
                    Add(fault, at, "info-lost", "the information block is gone and no failure was reported",
                        run);
                }
                break;
            case InfoRule::Erase:
                break;
        }
    }

    void Repeat(Fault fault, std::uint32_t at, std::uint32_t limit) {
        bench_.ClearFaults();
        bench_.LimitRequests(limit);
        const ToolRun run = bench_.Tamflash(c_.args, c_.input);
        ++toolRuns_;
        const Reading r = bench_.Read();
        std::string why;
        if (run.stopped || run.crashed) {
            why = "did not end by itself";
        } else if (c_.successLines.empty() ? ReportsFailure(run.output) : !ClaimsSuccess(c_, run.output)) {
            why = c_.successLines.empty() ? "reported a failure" : "printed no success line";
        } else {
            why = (c_.goal ? c_.goal : c_.result)({run, r, base_, bench_});
        }
        if (!why.empty()) {
            Add(fault, at, "repeat-fails", "the run without the fault " + why, run);
        }
    }

    SweepBench& bench_;
    const SweepCommand& c_;
    Baseline base_;
    std::set<std::uint32_t> allowed_;
    std::set<std::uint32_t> usedBefore_;
    std::map<std::uint32_t, std::vector<std::uint8_t>> heldBefore_;  // data and spare of each
    std::map<std::uint32_t, std::vector<bool>> removedVerdicts_;     // success lines printed, by position
    std::string cleanOutput_;
    bool relocationsOpen_ = false;
    std::vector<Violation> violations_;
    std::size_t toolRuns_ = 0;
};

bool IsKnown(const std::string& command, Fault fault, const std::string& assertion) {
    return std::any_of(std::begin(kKnownOpenFaults), std::end(kKnownOpenFaults),
                       [&](const KnownOpenFault& k) {
                           return command == k.command && std::string(FaultName(fault)) == k.fault &&
                                  assertion == k.assertion;
                       });
}

// The drives: the default one, four flash geometries, and controllers with their own flash.
const std::vector<DriveSetup>& Setups() {
    using M = sim::ControllerModel;
    static const std::vector<DriveSetup> setups = {
        {"", M::R715, "slc2k", {}},
        {"small512", M::R715, "small512", {}},                 // 512-byte sectors
        {"loggap", M::R715, "mlc-loggap", {}},                 // maxLogSectors 256 > maxPhySectors 192
        {"twoplane", M::R715, "slc2k-2plane", {}},             // two planes
        {"largest", M::R715, "mlc8k-64g", {}},                 // the largest flash
        {"R713_512", M::R713, "small512", {}},                 // R713 with 512-byte sectors
        {"R715_4096", M::R715, "samsung-mlc4k", {}},           // R715 with 4096-byte sectors
        {"R712_maker07", M::R712, "maker07", {}},              // R712 with maker-0x07 flash
        {"R740_cards", M::R740, "slc2k", {0x20000, 0x40000}},  // two cards of 64 and 128 MiB
    };
    return setups;
}

struct SweepCase {
    std::size_t setup;
    std::size_t command;
};

std::vector<SweepCase> Cases() {
    std::vector<SweepCase> cases;
    for (std::size_t s = 0; s < Setups().size(); ++s) {
        for (std::size_t c = 0; c < SweepCommands().size(); ++c) {
            const SweepCommand& command = SweepCommands()[c];
            const bool cards = !Setups()[s].cardSectors.empty();
            // The card test needs a card reader; the drive with cards runs the card test only.
            if (command.name == "-TSD"
                    ? cards
                    : s == 0 || (AllPositions() && !cards) || (!cards && RunsOnEverySetup(command))) {
                cases.push_back({s, c});
            }
        }
    }
    return cases;
}

std::string CaseName(const SweepCase& c) {
    const std::string& setup = Setups()[c.setup].name;
    return (setup.empty() ? "" : setup + " ") + SweepCommands()[c.command].name;
}

class FaultSweep : public ::testing::TestWithParam<SweepCase> {};

TEST_P(FaultSweep, EveryFailurePositionEndsWithATrueVerdictAndNoDamage) {
    const SweepCommand& command = SweepCommands()[GetParam().command];
    const std::string name = CaseName(GetParam());
    const bool defaultDrive = GetParam().setup == 0;
    const auto started = std::chrono::steady_clock::now();
    SweepBench bench(Setups()[GetParam().setup]);
    Sweeper sweeper(bench, command);
    sweeper.TakeBaseline();
    const Reading clean = sweeper.Clean();
    ASSERT_GT(clean.requests, 0u) << name << ": the clean run sent no request";

    const std::size_t positions = defaultDrive ? kMaxPositions : kMaxPositionsOther;
    for (Fault fault : {Fault::Platform, Fault::Check, Fault::Removed}) {
        for (std::uint32_t k : Positions(clean.requests, positions)) {
            sweeper.Run(fault, k, clean.requests);
        }
    }
    if (defaultDrive) {
        sweeper.NarrowDownVerdicts(clean.requests);
    }
    for (std::uint32_t block : Touched(clean)) {
        sweeper.Run(Fault::EraseFail, block, clean.requests);
        sweeper.Run(Fault::ProgramFail, block, clean.requests);
    }
    // On maker-0x07 flash the information block has one place, the last block the controller's
    // start-up search reaches: there the write cannot move on.
    const bool canMoveOn = command.movesPastFailedBlocks && Setups()[GetParam().setup].profile != "maker07";
    if (const auto first = sweeper.FirstCodeBlock(clean); first && canMoveOn) {
        sweeper.Run(Fault::ProgramFailRun, *first, clean.requests);
    }
    sweeper.Run(Fault::ForeignKeys, 0, clean.requests);
    if (command.start.programmed) {
        // The flag byte, the flash timing, a checksum, the code bank, the last byte.
        for (std::uint32_t offset : {0x00u, 0x10u, 0x7Eu, 0xB1u, 0x1FFu}) {
            sweeper.Run(Fault::InfoBitFlip, offset, clean.requests);
        }
        for (std::uint32_t offset : {0x00u, 0x1FFu}) {
            sweeper.Run(Fault::CodeBitFlip, offset, clean.requests);
        }
    }
    for (std::uint32_t times : {1u, 1000u}) {
        sweeper.Run(Fault::NotReady, times, clean.requests);
    }

    // One line per kind of finding, with the positions where it happened.
    std::map<std::tuple<Fault, std::string>, std::vector<const Violation*>> found;
    for (const Violation& v : sweeper.Violations()) {
        found[{v.fault, v.assertion}].push_back(&v);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("sweep %s: %u requests clean, %zu tool runs, %.1f s\n", name.c_str(), clean.requests,
                sweeper.ToolRuns(), seconds);
    for (const auto& [key, list] : found) {
        const auto& [fault, assertion] = key;
        std::string at;
        for (std::size_t i = 0; i < list.size() && i < 12; ++i) {
            at += " " + std::to_string(list[i]->at);
        }
        const bool known = IsKnown(name, fault, assertion);
        std::printf("  %s %s %s x%zu at%s%s: %s\n", known ? "known" : "NEW", FaultName(fault),
                    assertion.c_str(), list.size(), at.c_str(), list.size() > 12 ? " ..." : "",
                    list.front()->detail.c_str());
        if (!known) {
            ADD_FAILURE() << name << ", " << FaultName(fault) << " at " << list.front()->at << ": "
                          << assertion << ": " << list.front()->detail << "\n--- output ends:\n"
                          << list.front()->outputTail;
        }
    }
    for (const KnownOpenFault& k : kKnownOpenFaults) {
        if (name != k.command) {
            continue;
        }
        const bool seen = std::any_of(found.begin(), found.end(), [&](const auto& entry) {
            return FaultName(std::get<0>(entry.first)) == std::string(k.fault) &&
                   std::get<1>(entry.first) == k.assertion;
        });
        EXPECT_TRUE(seen) << name << ", " << k.fault << ", " << k.assertion
                          << ": no longer happens; remove it from kKnownOpenFaults";
    }
}

INSTANTIATE_TEST_SUITE_P(Commands, FaultSweep, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<SweepCase>& param) {
                             std::string name;
                             for (char ch : CaseName(param.param)) {
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             }
                             return name;
                         });

}  // namespace

}  // namespace sweep
