#include "sim/bench.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

#include "sim/os/durable_file.h"
#include "sim/parsed_text_memo.h"
#include "sim/text_file.h"

namespace sim {

namespace {

using nlohmann::json;

std::string LetterText(char c) {
    return std::string(1, c);
}

char LetterFrom(const json& j) {
    const std::string s = j.get<std::string>();
    return s.size() == 1 ? NormalizeLetter(s[0]) : 0;
}

json ToJson(const BenchDriveEntry& e) {
    json units = json::array();
    for (char u : e.units) {
        units.push_back(LetterText(u));
    }
    return json{{"letter", LetterText(e.letter)},
                {"units", units},
                {"model", std::string(ModelName(e.config.model))},
                {"flash", e.config.flashProfile},
                {"diskUnits", e.config.diskUnits},
                {"cardSectors", e.config.cardSectors},
                {"nor", e.config.nor},
                {"factoryBadBlocks", e.config.factoryBadBlocks},
                {"deviceTag", e.config.deviceTag},
                {"port", e.port},
                {"serial", e.serial},
                {"dir", e.dir}};
}

BenchDriveEntry FromJson(const json& j) {
    BenchDriveEntry e;
    e.letter = LetterFrom(j.at("letter"));
    for (const json& u : j.at("units")) {
        e.units.push_back(LetterFrom(u));
    }
    const auto model = ParseModel(j.at("model").get<std::string>());
    if (!model || e.letter == 0 || e.units.empty()) {
        throw std::runtime_error("a drive entry has a bad letter or model");
    }
    e.config.model = *model;
    e.config.flashProfile = j.at("flash").get<std::string>();
    e.config.diskUnits = j.at("diskUnits").get<std::uint8_t>();
    e.config.cardSectors = j.at("cardSectors").get<std::vector<std::uint32_t>>();
    e.config.nor = j.at("nor").get<bool>();
    e.config.factoryBadBlocks = j.at("factoryBadBlocks").get<std::vector<std::uint32_t>>();
    e.config.deviceTag = j.at("deviceTag").get<std::uint8_t>();
    e.port = j.at("port").get<std::string>();
    e.serial = j.at("serial").get<std::string>();
    e.dir = j.at("dir").get<std::string>();
    if (e.dir.empty() || e.dir.find("..") != std::string::npos || e.dir.front() == '/' ||
        e.dir.front() == '\\' || std::filesystem::path(e.dir).has_root_path()) {
        throw std::runtime_error("a drive entry names a directory outside the bench");
    }
    return e;
}

}  // namespace

char NormalizeLetter(char c) {
    const auto u = static_cast<unsigned char>(c);
    return std::isalpha(u) != 0 ? static_cast<char>(std::toupper(u)) : 0;
}

const BenchDriveEntry* BenchDescription::FindByUnitLetter(char letter, std::uint8_t* unit) const {
    for (const BenchDriveEntry& e : drives) {
        for (std::size_t i = 0; i < e.units.size(); ++i) {
            if (e.units[i] == letter) {
                if (unit != nullptr) {
                    *unit = static_cast<std::uint8_t>(i);
                }
                return &e;
            }
        }
    }
    return nullptr;
}

BenchDriveEntry* BenchDescription::FindByLetter(char letter) {
    for (BenchDriveEntry& e : drives) {
        if (e.letter == letter) {
            return &e;
        }
    }
    return nullptr;
}

bool BenchDescription::LetterInUse(char letter) const {
    return FindByUnitLetter(letter) != nullptr;
}

bool IsBench(const std::filesystem::path& bench) {
    std::error_code ec;
    return std::filesystem::is_regular_file(bench / kBenchFile, ec);
}

bool InitBench(const std::filesystem::path& bench, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(bench / "drives", ec);
    if (ec) {
        error = bench.string() + ": " + ec.message();
        return false;
    }
    FileLock lock(bench / kBenchLockFile);
    if (IsBench(bench)) {
        error = bench.string() + " is already a bench";
        return false;
    }
    return SaveBench(bench, BenchDescription{}, error);
}

std::optional<BenchDescription> LoadBench(const std::filesystem::path& bench, std::string& error) {
    const std::optional<std::string> text = ReadTextFile(bench / kBenchFile);
    if (!text) {
        error = bench.string() + " is not a bench (no " + kBenchFile + "; run: drivesim init " +
                bench.string() + ")";
        return std::nullopt;
    }
    static ParsedTextMemo<BenchDescription> parsed;
    if (auto known = parsed.Find(*text)) {
        return known;
    }
    try {
        const json j = json::parse(*text);
        if (j.at("format").get<std::string>() != kBenchFormat) {
            error = (bench / kBenchFile).string() + ": unknown format";
            return std::nullopt;
        }
        BenchDescription d;
        for (const json& e : j.at("drives")) {
            d.drives.push_back(FromJson(e));
        }
        parsed.Keep(*text, d);
        return d;
    } catch (const std::exception& e) {
        error = (bench / kBenchFile).string() + " is malformed: " + e.what();
        return std::nullopt;
    }
}

bool SaveBench(const std::filesystem::path& bench, const BenchDescription& d, std::string& error) {
    json drives = json::array();
    for (const BenchDriveEntry& e : d.drives) {
        drives.push_back(ToJson(e));
    }
    const json j{{"format", kBenchFormat}, {"drives", drives}};
    const std::filesystem::path target = bench / kBenchFile;
    const std::filesystem::path temp = bench / (std::string(kBenchFile) + ".new");
    {
        std::ofstream out(temp, std::ios::trunc);
        out << j.dump(2) << '\n';
        out.flush();
        if (!out) {
            error = temp.string() + ": cannot write";
            return false;
        }
    }
    // Flush to disk before the rename so a crash never leaves an empty description.
    os::FlushToDisk(temp);
    std::error_code ec;
    std::filesystem::rename(temp, target, ec);
    if (ec) {
        error = target.string() + ": " + ec.message();
        return false;
    }
    return true;
}

std::unique_ptr<Drive> OpenBenchDrive(const std::filesystem::path& bench, const BenchDriveEntry& entry,
                                      std::string& error) {
    DriveConfig config = entry.config;
    const std::filesystem::path keys = DriveDirectory(bench, entry) / kDriveKeysFile;
    std::error_code ec;
    if (std::filesystem::exists(keys, ec) && !LoadDriveKeysFile(keys, config.keys, error)) {
        return nullptr;
    }
    return Drive::InDirectory(DriveDirectory(bench, entry), config, error);
}

std::filesystem::path DriveDirectory(const std::filesystem::path& bench, const BenchDriveEntry& entry) {
    return bench / std::filesystem::path(entry.dir).make_preferred();
}

std::filesystem::path DriveLockPath(const std::filesystem::path& bench, const BenchDriveEntry& entry) {
    return DriveDirectory(bench, entry) / "lock";
}

}  // namespace sim
