// fault and mark.
#include <CLI/CLI.hpp>
#include <memory>
#include <sstream>

#include "sim/drivesim/bench_access.h"
#include "sim/drivesim/commands.h"
#include "sim/faults.h"

namespace drivesim {

namespace {

struct FaultOptions {
    std::string bench, letter;
    std::vector<std::string> platform, check, bitflip, hang;
    std::vector<std::uint32_t> eraseFail, programFail;
    std::uint32_t notReady = 0, removeAfter = 0, requestLimit = 0;
    bool clear = false;
};

std::vector<std::string> Fields(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    for (std::string f; std::getline(in, f, ':');) {
        out.push_back(f);
    }
    return out;
}

void Add(sim::MediaRecord& media, const sim::FaultRule& rule) {
    std::string error;
    if (!sim::AddFault(media, rule, error)) {
        Fail(error);
    }
}

}  // namespace

void AddFaultCommands(CLI::App& app) {
    auto* fault = app.add_subcommand("fault", "Inject faults into a drive (kept until --clear)");
    auto o = std::make_shared<FaultOptions>();
    fault->add_option("DIR", o->bench, "bench directory")->required();
    fault->add_option("LETTER", o->letter, "drive letter")->required();
    fault->add_option(
        "--platform", o->platform,
        "NAME[:N[:ERROR]]: the Nth request NAME (* for any request) fails at the platform with ERROR "
        "(default 1, 5)");
    fault->add_option(
        "--check", o->check,
        "NAME[:N[:KEY:ASC:ASCQ]]: the Nth request NAME (* for any request) ends in CHECK CONDITION "
        "(default sense 3:11:0)");
    fault->add_option(
        "--hang", o->hang,
        "NAME[:N]: the Nth request NAME (* for any request) is never answered: the drive hangs");
    fault->add_option("--erase-fail", o->eraseFail, "erasing this block fails (a grown bad block)");
    fault->add_option("--program-fail", o->programFail, "programming this block fails");
    fault->add_option("--bitflip", o->bitflip,
                      "SECTOR:OFFSET:MASK: reading the sector flips the bits of MASK");
    fault->add_option("--not-ready", o->notReady, "TEST UNIT READY fails this many times");
    fault->add_option("--remove-after", o->removeAfter,
                      "the drive drops off at this request: it and every later one fail at the platform");
    fault->add_option("--request-limit", o->requestLimit,
                      "the program that sends more than this many requests is stopped (exit status 124)");
    fault->add_flag("--clear", o->clear, "clear every fault first");
    fault->callback([o] {
        // Check every rule before anything is stored, so bad input leaves the drive unchanged.
        std::vector<sim::FaultRule> rules;
        for (const std::string& p : o->platform) {
            const auto f = Fields(p);
            rules.push_back(sim::PlatformFault(f.at(0), f.size() > 1 ? ParseNumber(f[1], "N") : 1,
                                               f.size() > 2 ? ParseNumber(f[2], "error code") : 5));
        }
        for (const std::string& c : o->check) {
            const auto f = Fields(c);
            auto byte = [&](std::size_t i, std::uint8_t fallback) {
                return static_cast<std::uint8_t>(f.size() > i ? ParseNumber(f[i], "sense byte") : fallback);
            };
            rules.push_back(sim::CheckFault(f.at(0), f.size() > 1 ? ParseNumber(f[1], "N") : 1, byte(2, 3),
                                            byte(3, 0x11), byte(4, 0)));
        }
        for (const std::string& h : o->hang) {
            const auto f = Fields(h);
            rules.push_back(sim::HangFault(f.at(0), f.size() > 1 ? ParseNumber(f[1], "N") : 1));
        }
        for (std::uint32_t b : o->eraseFail) {
            rules.push_back(sim::BlockFault(sim::FaultKind::EraseFailure, b));
        }
        for (std::uint32_t b : o->programFail) {
            rules.push_back(sim::BlockFault(sim::FaultKind::ProgramFailure, b));
        }
        if (o->requestLimit != 0) {
            rules.push_back(sim::RequestLimitFault(o->requestLimit));
        }
        for (const std::string& b : o->bitflip) {
            const auto f = Fields(b);
            if (f.size() != 3) {
                Fail("--bitflip takes SECTOR:OFFSET:MASK");
            }
            rules.push_back(sim::BitFlipFault(ParseNumber(f[0], "sector"), ParseNumber(f[1], "offset"),
                                              static_cast<std::uint8_t>(ParseNumber(f[2], "mask"))));
        }
        for (const auto& r : rules) {
            if ((r.kind == sim::FaultKind::PlatformFailure || r.kind == sim::FaultKind::CheckCondition ||
                 r.kind == sim::FaultKind::Hang) &&
                !sim::IsKnownCommandName(r.command)) {
                Fail(std::string("unknown request name '") + r.command + "'");
            }
        }
        OpenedDrive d = OpenDriveOrFail(o->bench, o->letter);
        for (const auto& r : rules) {
            if (r.kind == sim::FaultKind::EraseFailure || r.kind == sim::FaultKind::ProgramFailure) {
                if (r.block >= d.drive->Profile().TotalBlocks()) {
                    Fail("block " + std::to_string(r.block) + " lies beyond the flash");
                }
            }
        }
        sim::MediaRecord& media = d.drive->Media();
        if (o->clear) {
            sim::ClearFaults(media);
        }
        if (media.faultCount + rules.size() > static_cast<std::size_t>(sim::kMaxFaults)) {
            Fail("too many faults on one drive (at most " + std::to_string(sim::kMaxFaults) + ")");
        }
        for (const auto& r : rules) {
            Add(media, r);
        }
        if (o->notReady != 0) {
            media.notReadyLeft = o->notReady;
        }
        if (o->removeAfter != 0) {
            media.removeAfter = o->removeAfter;
        }
    });

    auto* mark =
        app.add_subcommand("mark", "Start a new audit: forget which blocks were erased and pages programmed");
    auto m = std::make_shared<std::pair<std::string, std::string>>();
    mark->add_option("DIR", m->first, "bench directory")->required();
    mark->add_option("LETTER", m->second, "drive letter")->required();
    mark->callback([m] {
        OpenedDrive d = OpenDriveOrFail(m->first, m->second);
        d.drive->Flash().MarkAudit();
    });
}

}  // namespace drivesim
