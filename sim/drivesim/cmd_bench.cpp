// init, add, remove, show and profiles.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>

#include "devcmd/byte_order.h"
#include "sim/bench.h"
#include "sim/bench_admin.h"
#include "sim/bench_drives.h"
#include "sim/drivesim/bench_access.h"
#include "sim/drivesim/commands.h"
#include "sim/flash_profile.h"
#include "sim/machine/machine_model.h"
#include "sim/xdata_map.h"

namespace drivesim {

namespace {

struct AddOptions {
    std::string bench, letter, model = "R715", flash = std::string(sim::kDefaultFlashProfile), port, serial;
    int diskUnits = 1;
    std::vector<std::uint32_t> cardMb;
    std::vector<std::uint32_t> badBlocks;
    bool nor = false;
    std::string keys;
};

nlohmann::json DriveJson(const std::filesystem::path& bench, const sim::BenchDriveEntry& e, bool plugged) {
    nlohmann::json j{{"letter", std::string(1, e.letter)},
                     {"units", std::string(e.units.begin(), e.units.end())},
                     {"model", std::string(sim::ModelName(e.config.model))},
                     {"flash", e.config.flashProfile},
                     {"port", e.port},
                     {"serial", e.serial},
                     {"plugged", plugged},
                     {"nor", e.config.nor},
                     {"cardSectors", e.config.cardSectors},
                     {"factoryBadBlocks", e.config.factoryBadBlocks}};
    std::string error;
    sim::FileLock lock(sim::DriveLockPath(bench, e));
    auto drive = sim::OpenBenchDrive(bench, e, error);
    if (!drive) {
        j["error"] = error;
        return j;
    }
    j["factoryKeys"] = drive->Config().keys == sim::FactoryDriveKeys();
    const sim::ControllerMemory& m = drive->Memory();
    if (m.poweredUp != 0 && m.magic == sim::kStateMagic) {
        j["controller"] = {{"ispMode", m.ispMode != 0},
                           {"loggedIn", m.loggedIn != 0},
                           {"codeBlockAddress", devcmd::Be16(&m.xdata[sim::xdata::kCodeBlockAddress])},
                           {"requests", m.requests}};
    } else {
        j["controller"] = nullptr;  // powered off: starts cold at the next request
    }
    const sim::MediaRecord& media = drive->Media();
    nlohmann::json faults = nlohmann::json::array();
    for (std::uint32_t i = 0; i < std::min<std::uint32_t>(media.faultCount, sim::kMaxFaults); ++i) {
        const sim::FaultRule& f = media.faults[i];
        nlohmann::json fj{{"kind", static_cast<int>(f.kind)}};
        switch (f.kind) {
            case sim::FaultKind::PlatformFailure:
            case sim::FaultKind::CheckCondition:
                fj = {{"kind", f.kind == sim::FaultKind::PlatformFailure ? "platform" : "check"},
                      {"command", std::string(f.command, strnlen(f.command, sizeof f.command))},
                      {"nth", f.nth},
                      {"seen", f.seen},
                      {"fired", f.fired != 0}};
                if (f.kind == sim::FaultKind::PlatformFailure) {
                    fj["error"] = f.errorCode;
                } else {
                    fj["sense"] = {f.sense[0], f.sense[1], f.sense[2]};
                }
                break;
            case sim::FaultKind::EraseFailure:
                fj = {{"kind", "erase"}, {"block", f.block}};
                break;
            case sim::FaultKind::ProgramFailure:
                fj = {{"kind", "program"}, {"block", f.block}};
                break;
            case sim::FaultKind::BitFlip:
                fj = {{"kind", "bitflip"}, {"sector", f.address}, {"offset", f.offset}, {"mask", f.mask}};
                break;
            case sim::FaultKind::Hang:
                fj = {{"kind", "hang"},
                      {"command", std::string(f.command, strnlen(f.command, sizeof f.command))},
                      {"nth", f.nth},
                      {"fired", f.fired != 0}};
                break;
            case sim::FaultKind::RequestLimit:
                fj = {{"kind", "request-limit"}, {"limit", f.nth}, {"seen", f.seen}};
                break;
            case sim::FaultKind::None:
                break;
        }
        faults.push_back(fj);
    }
    j["faults"] = faults;
    j["notReady"] = media.notReadyLeft;
    j["removeAfter"] = media.removeAfter;
    j["removed"] = media.removed != 0;
    j["modelledNs"] = media.modelledNs;
    j["timedRequests"] = media.timedRequests;
    j["audit"] = {{"erasedBlocks", drive->Flash().ErasedSinceMark()},
                  {"programmedPages", drive->Flash().ProgrammedSinceMark()}};
    return j;
}

// The time model's count of a drive, for --time.
void PrintModelledTime(const nlohmann::json& d) {
    const auto ns = d.value("modelledNs", std::uint64_t{0});
    std::printf("   modelled time: %llu.%06llu s over %llu requests\n",
                static_cast<unsigned long long>(ns / 1000000000),
                static_cast<unsigned long long>(ns / 1000 % 1000000),
                static_cast<unsigned long long>(d.value("timedRequests", std::uint64_t{0})));
}

void Show(const std::string& benchText, const std::string& letterText, bool asJson, bool withTime) {
    const std::filesystem::path bench(benchText);
    std::string error;
    const auto description = sim::LoadBench(bench, error);
    if (!description) {
        Fail(error);
    }
    const auto listing = sim::ListDrives(bench, error);
    const char only = letterText.empty() ? 0 : ParseDriveLetter(letterText);
    nlohmann::json drives = nlohmann::json::array();
    for (const sim::BenchDriveEntry& e : description->drives) {
        if (only != 0 && e.letter != only &&
            std::find(e.units.begin(), e.units.end(), only) == e.units.end()) {
            continue;
        }
        bool plugged = true;
        for (const auto& l : listing) {
            if (l.letter == e.letter) {
                plugged = l.plugged;
            }
        }
        drives.push_back(DriveJson(bench, e, plugged));
    }
    if (only != 0 && drives.empty()) {
        Fail(std::string("no bench drive ") + only + ":");
    }
    // A drive whose files cannot be opened (a bench the user may only read) is shown with what
    // failed, and the command fails.
    bool unopened = false;
    for (const auto& d : drives) {
        unopened = unopened || d.contains("error");
    }
    if (asJson) {
        std::cout << nlohmann::json{{"drives", drives}}.dump(2) << '\n';
        if (unopened) {
            std::exit(1);
        }
        return;
    }
    if (withTime) {
        std::string machineError;
        const auto machine = sim::machine::LoadMachine(bench, machineError);
        std::cout << "timing: " << (machine ? sim::TimingModeText(machine->timing) : "off") << '\n';
    }
    for (const auto& d : drives) {
        std::cout << d["letter"].get<std::string>() << ": " << d["model"].get<std::string>() << " "
                  << d["flash"].get<std::string>() << " units " << d["units"].get<std::string>() << " port "
                  << (d["port"].get<std::string>().empty() ? "(machine's choice)"
                                                           : d["port"].get<std::string>())
                  << " serial " << d["serial"].get<std::string>()
                  << (d["plugged"].get<bool>() ? "" : " (unplugged)")
                  << (d.value("removed", false) ? " (dropped off: fault)" : "") << '\n';
        if (withTime) {
            PrintModelledTime(d);
        }
        if (d.contains("controller") && !d["controller"].is_null()) {
            std::printf("   controller: %s mode, code block address %04X\n",
                        d["controller"]["ispMode"].get<bool>() ? "ISP" : "normal",
                        d["controller"]["codeBlockAddress"].get<unsigned>());
        }
        for (const auto& f : d.value("faults", nlohmann::json::array())) {
            std::cout << "   fault: " << f.dump() << '\n';
        }
    }
    std::cout.flush();
    for (const auto& d : drives) {
        if (d.contains("error")) {
            std::cerr << "drivesim: cannot open " << d["error"].get<std::string>() << '\n';
        }
    }
    if (unopened) {
        std::exit(1);
    }
}

}  // namespace

void AddBenchCommands(CLI::App& app) {
    auto* init = app.add_subcommand("init", "Create an empty bench directory");
    auto initDir = std::make_shared<std::string>();
    init->add_option("DIR", *initDir, "bench directory")->required();
    init->callback([initDir] {
        std::string error;
        if (!sim::InitBench(*initDir, error)) {
            Fail(error);
        }
    });

    auto* add = app.add_subcommand("add", "Add a blank drive to the bench");
    auto a = std::make_shared<AddOptions>();
    add->add_option("DIR", a->bench, "bench directory")->required();
    add->add_option("LETTER", a->letter, "drive letter (B or D to Z)")->required();
    add->add_option("--model", a->model, "controller model")
        ->check(CLI::IsMember({"R712", "R713", "R715", "R740", "foreign"}));
    add->add_option("--flash", a->flash, "flash profile (see: drivesim profiles)");
    add->add_option("--port", a->port, "USB port path such as 1-3 (default: the next free port)");
    add->add_option("--serial", a->serial, "USB serial number (default: generated)");
    add->add_option("--units", a->diskUnits, "R740: number of disk units")->check(CLI::Range(1, 4));
    add->add_option("--card-mb", a->cardMb, "R740: a card slot with a card of this many MiB (once or twice)")
        ->check(CLI::Range(1u, 2097151u));
    add->add_option("--bad-block", a->badBlocks, "a factory bad block (may repeat)");
    add->add_flag("--nor", a->nor, "fit a serial NOR flash");
    add->add_option(
        "--keys", a->keys,
        "JSON file with the drive's own write keys and login constants (default: the factory keys)");
    add->callback([a] {
        sim::AddDriveRequest request;
        request.letter = ParseDriveLetter(a->letter);
        request.config.model = *sim::ParseModel(a->model);
        request.config.flashProfile = a->flash;
        request.config.diskUnits = static_cast<std::uint8_t>(a->diskUnits);
        for (std::uint32_t mb : a->cardMb) {
            request.config.cardSectors.push_back(mb * 2048u);
        }
        request.config.nor = a->nor;
        request.config.factoryBadBlocks = a->badBlocks;
        request.config.deviceTag = static_cast<std::uint8_t>(request.letter);
        request.port = a->port;
        request.serial = a->serial;
        std::string error;
        if (!a->keys.empty() && !sim::LoadDriveKeysFile(a->keys, request.config.keys, error)) {
            Fail(error);
        }
        if (!sim::AddBenchDrive(a->bench, request, error)) {
            Fail(error);
        }
    });

    auto* remove = app.add_subcommand("remove", "Remove a drive and its state from the bench");
    auto r = std::make_shared<std::pair<std::string, std::string>>();
    remove->add_option("DIR", r->first, "bench directory")->required();
    remove->add_option("LETTER", r->second, "drive letter")->required();
    remove->callback([r] {
        std::string error;
        if (!sim::RemoveBenchDrive(r->first, ParseDriveLetter(r->second), error)) {
            Fail(error);
        }
    });

    auto* show = app.add_subcommand("show", "Show the bench's drives, their faults and audit");
    auto s = std::make_shared<std::tuple<std::string, std::string, bool, bool>>();
    show->add_option("DIR", std::get<0>(*s), "bench directory")->required();
    show->add_option("LETTER", std::get<1>(*s), "only this drive");
    show->add_flag("--json", std::get<2>(*s), "machine-readable output with the audit since the last mark");
    show->add_flag("--time", std::get<3>(*s), "each drive's modelled time so far (see: drivesim timing)");
    show->callback([s] { Show(std::get<0>(*s), std::get<1>(*s), std::get<2>(*s), std::get<3>(*s)); });

    auto* profiles = app.add_subcommand("profiles", "List the flash profiles");
    profiles->callback([] {
        for (const sim::FlashProfile& p : sim::FlashProfiles()) {
            std::printf("%-15s id %02X %02X %02X %02X %02X  %5u blocks x %3u sectors x %4u bytes  %s\n",
                        p.name, p.chipId[0], p.chipId[1], p.chipId[2], p.chipId[3], p.chipId[4],
                        p.TotalBlocks(), p.maxPhySectors, p.sectorSize, p.description);
        }
    });
}

}  // namespace drivesim
