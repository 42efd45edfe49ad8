// The fault sweep: each destructive or verdict-printing command of tamflash runs on a bench drive
// once clean, to count its requests, then once with a failure at every request position (platform
// failure, CHECK CONDITION, the drive dropping off) and once with every block it touches failing
// to erase or to program. After each run the bench's own reading of the drive (its audit, and its
// start-up search after a power cycle) must agree with what the tool said, nothing outside the
// command's blocks may have changed, and a repeat run without the fault must succeed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "tests/e2e/fault_sweep/known_open_faults.h"
#include "tests/e2e/fault_sweep/sweep_bench.h"
#include "tests/e2e/fault_sweep/sweep_commands.h"

namespace sweep {

namespace {

constexpr std::size_t kMaxPositions = 240;       // more requests than this are sampled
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
    }
    return "?";
}

// Every position when there are few; otherwise one in each of kMaxPositions equal strides, at a
// seeded random place inside it, and the last request.
std::vector<std::uint32_t> Positions(std::uint32_t n) {
    std::vector<std::uint32_t> at;
    if (n <= kMaxPositions) {
        for (std::uint32_t k = 1; k <= n; ++k) {
            at.push_back(k);
        }
        return at;
    }
    std::mt19937 rng(kSampleSeed);
    for (std::size_t i = 0; i < kMaxPositions; ++i) {
        const auto lo = static_cast<std::uint32_t>(i * n / kMaxPositions) + 1;
        const auto hi = std::max(lo, static_cast<std::uint32_t>((i + 1) * n / kMaxPositions));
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
        relocationsOpen_ = c_.relocates;
        const Reading r = RunOne(Fault::None, 0, kCleanRequestLimit);
        relocationsOpen_ = false;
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

    void Run(Fault fault, std::uint32_t at, std::uint32_t cleanRequests) {
        RunOne(fault, at, std::max(cleanRequests * kRequestLimitFactor, cleanRequests + kRequestLimitSlack));
    }

    const std::vector<Violation>& Violations() const { return violations_; }
    std::size_t ToolRuns() const { return toolRuns_; }

  private:
    Reading RunOne(Fault fault, std::uint32_t at, std::uint32_t limit) {
        bench_.Prepare(c_.start);
        bench_.Inject(fault, at);
        bench_.LimitRequests(limit);
        const ToolRun run = bench_.Tamflash(c_.args, c_.input);
        ++toolRuns_;
        const Reading r = bench_.Read();
        Judge(fault, at, run, r);
        if (fault != Fault::None && !(c_.needsInfoBlock && !r.HasInfo())) {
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
        std::string outside;
        for (std::uint32_t b : Touched(r)) {
            if (!allowed_.count(b) && !relocationsOpen_) {
                char text[16];
                std::snprintf(text, sizeof text, " %X", b);
                outside += text;
            }
        }
        if (!outside.empty()) {
            Add(fault, at, "outside-target", "erased or programmed block(s)" + outside, run);
        }
        JudgeInfoBlock(fault, at, run, r, claimed, failed);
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

class FaultSweep : public ::testing::TestWithParam<std::size_t> {};

TEST_P(FaultSweep, EveryFailurePositionEndsWithATrueVerdictAndNoDamage) {
    const SweepCommand& command = SweepCommands()[GetParam()];
    const auto started = std::chrono::steady_clock::now();
    SweepBench bench;
    Sweeper sweeper(bench, command);
    sweeper.TakeBaseline();
    const Reading clean = sweeper.Clean();
    ASSERT_GT(clean.requests, 0u) << command.name << ": the clean run sent no request";

    for (Fault fault : {Fault::Platform, Fault::Check, Fault::Removed}) {
        for (std::uint32_t k : Positions(clean.requests)) {
            sweeper.Run(fault, k, clean.requests);
        }
    }
    for (std::uint32_t block : Touched(clean)) {
        sweeper.Run(Fault::EraseFail, block, clean.requests);
        sweeper.Run(Fault::ProgramFail, block, clean.requests);
    }

    // One line per kind of finding, with the positions where it happened.
    std::map<std::tuple<Fault, std::string>, std::vector<const Violation*>> found;
    for (const Violation& v : sweeper.Violations()) {
        found[{v.fault, v.assertion}].push_back(&v);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("sweep %s: %u requests clean, %zu tool runs, %.1f s\n", command.name.c_str(), clean.requests,
                sweeper.ToolRuns(), seconds);
    for (const auto& [key, list] : found) {
        const auto& [fault, assertion] = key;
        std::string at;
        for (std::size_t i = 0; i < list.size() && i < 12; ++i) {
            at += " " + std::to_string(list[i]->at);
        }
        const bool known = IsKnown(command.name, fault, assertion);
        std::printf("  %s %s %s x%zu at%s%s: %s\n", known ? "known" : "NEW", FaultName(fault),
                    assertion.c_str(), list.size(), at.c_str(), list.size() > 12 ? " ..." : "",
                    list.front()->detail.c_str());
        if (!known) {
            ADD_FAILURE() << command.name << ", " << FaultName(fault) << " at " << list.front()->at << ": "
                          << assertion << ": " << list.front()->detail << "\n--- output ends:\n"
                          << list.front()->outputTail;
        }
    }
    for (const KnownOpenFault& k : kKnownOpenFaults) {
        if (command.name != k.command) {
            continue;
        }
        const bool seen = std::any_of(found.begin(), found.end(), [&](const auto& entry) {
            return FaultName(std::get<0>(entry.first)) == std::string(k.fault) &&
                   std::get<1>(entry.first) == k.assertion;
        });
        EXPECT_TRUE(seen) << command.name << ", " << k.fault << ", " << k.assertion
                          << ": no longer happens; remove it from kKnownOpenFaults";
    }
}

INSTANTIATE_TEST_SUITE_P(Commands, FaultSweep, ::testing::Range<std::size_t>(0, SweepCommands().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& param) {
                             std::string name;
                             for (char ch : SweepCommands()[param.param].name) {
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             }
                             return name;
                         });

}  // namespace

}  // namespace sweep
