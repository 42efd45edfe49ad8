// mp: a finished production run.
#include <CLI/CLI.hpp>
#include <chrono>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "sim/drivesim/bench_access.h"
#include "sim/drivesim/commands.h"
#include "sim/mass_production.h"
#include "sim/text_file.h"

namespace drivesim {

namespace {

struct MpOptions {
    std::string bench, letter, settings, card;
    std::vector<std::string> record;
    int badChecksum = -1;
};

std::string ReadTextOrFail(const std::string& path) {
    std::optional<std::string> text = sim::ReadTextFile(path);
    if (!text) {
        Fail("cannot read " + path);
    }
    return std::move(*text);
}

}  // namespace

void AddMpCommand(CLI::App& app) {
    auto* mp = app.add_subcommand("mp", "Program a drive as a finished mass-production run leaves it");
    auto o = std::make_shared<MpOptions>();
    mp->add_option("DIR", o->bench, "bench directory")->required();
    mp->add_option("LETTER", o->letter, "drive letter")->required();
    mp->add_option("--settings", o->settings, "settings file (the flash_S.dat form)")->required();
    mp->add_option("--card", o->card, "card settings file (the Card_S.dat form)");
    mp->add_option(
        "--record", o->record,
        "production record field: mpVersion=A.B.C.D (hex), year, month, day, prescanOption, eccBits, "
        "voltageLevel, rwCycleCode, stressPercent, revertLevel");
    mp->add_option("--bad-checksum", o->badChecksum,
                   "write the information block with a wrong checksum word in this quarter (0-3)")
        ->check(CLI::Range(0, 3));
    mp->callback([o] {
        sim::MassProductionInput input;
        input.badChecksumQuarter = o->badChecksum;
        input.settingsText = ReadTextOrFail(o->settings);
        if (!o->card.empty()) {
            input.hasCard = true;
            input.cardText = ReadTextOrFail(o->card);
        }
        // The date defaults to today (UTC).
        const std::chrono::year_month_day today{
            std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now())};
        input.record.year = static_cast<std::uint16_t>(static_cast<int>(today.year()));
        input.record.month = static_cast<std::uint8_t>(static_cast<unsigned>(today.month()));
        input.record.day = static_cast<std::uint8_t>(static_cast<unsigned>(today.day()));
        std::string error;
        for (const std::string& r : o->record) {
            if (!sim::SetProductionField(input.record, r, error)) {
                Fail(error);
            }
        }
        OpenedDrive d = OpenDriveOrFail(o->bench, o->letter);
        sim::MassProductionResult result;
        if (!sim::RunMassProduction(*d.drive, input, result, error)) {
            Fail(error);
        }
        std::printf("information block at sector %X, firmware %s from page %X\n", result.codeAddr,
                    result.firmwareImage.c_str(), result.codeBank0);
    });
}

}  // namespace drivesim
