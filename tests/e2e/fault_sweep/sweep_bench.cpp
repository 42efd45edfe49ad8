#include "tests/e2e/fault_sweep/sweep_bench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#include "devcmd/byte_order.h"
#include "sim/bench_admin.h"
#include "sim/controller.h"
#include "sim/drive_keys.h"
#include "sim/faults.h"
#include "sim/image_files.h"
#include "sim/mass_production.h"
#include "sim/xdata_map.h"

namespace sweep {

namespace {

constexpr char kLetter = 'F';
constexpr int kWallSeconds = 120;  // a run takes milliseconds; this only stops one that waits for ever
constexpr int kStatusKilled = 128 + 9;
constexpr std::uint32_t kNorSize = 0x10000;

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// SWEEP_TAMFLASH runs the sweep against another build of the tool (a deliberately broken one).
std::string ToolPath() {
    const char* other = std::getenv("SWEEP_TAMFLASH");
    return other != nullptr && *other != 0 ? other : TAMFLASH_PATH;
}

}  // namespace

SweepBench::SweepBench(const DriveSetup& setup) : setup_(setup) {
    namespace fs = std::filesystem;
    root_ = fs::temp_directory_path() / ("tamflash-sweep-" + std::to_string(std::random_device{}()));
    bench_ = root_ / "bench";
    work_ = root_ / "work";
    fs::create_directories(work_);
    std::string error;
    EXPECT_TRUE(sim::InitBench(bench_, error)) << error;
    std::vector<std::string> written;
    EXPECT_TRUE(sim::WriteImageFiles(work_, written, error)) << error;
    fs::copy_file(fs::path(EXAMPLES_DIR) / "flash_S.dat", work_ / "flash_S.dat");
    fs::copy_file(fs::path(EXAMPLES_DIR) / "Card_S.dat", work_ / "Card_S.dat");
    std::ofstream(work_ / "bad.txt") << "No. 1 : 3A5\n";
    std::ofstream fifo(work_ / "fifo.bin", std::ios::binary);
    for (int i = 0; i < 512; ++i) {
        fifo.put(static_cast<char>(i * 7 + 3));
    }
    settingsText_ = ReadText(work_ / "flash_S.dat");
}

SweepBench::~SweepBench() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

std::unique_ptr<sim::Drive> SweepBench::Open() {
    std::string error;
    auto drive = sim::OpenBenchDrive(bench_, entry_, error);
    EXPECT_NE(drive, nullptr) << error;
    return drive;
}

void SweepBench::Prepare(const StartState& start) {
    namespace fs = std::filesystem;
    for (const fs::directory_entry& file : fs::directory_iterator(work_)) {
        if (file.path().extension() == ".bak") {
            fs::remove(file.path());
        }
    }
    std::string error;
    if (auto description = sim::LoadBench(bench_, error); description && description->LetterInUse(kLetter)) {
        ASSERT_TRUE(sim::RemoveBenchDrive(bench_, kLetter, error)) << error;
    }
    sim::AddDriveRequest request;
    request.letter = kLetter;
    request.config.nor = true;
    request.config.model = setup_.model;
    request.config.flashProfile = setup_.profile;
    request.config.cardSectors = setup_.cardSectors;
    request.config.factoryBadBlocks = start.badBlocks;
    ASSERT_TRUE(sim::AddBenchDrive(bench_, request, error)) << error;
    auto description = sim::LoadBench(bench_, error);
    ASSERT_TRUE(description) << error;
    entry_ = *description->FindByLetter(kLetter);

    auto drive = Open();
    ASSERT_NE(drive, nullptr);
    profile_ = &drive->Profile();
    if (start.programmed) {
        sim::MassProductionInput input;
        input.settingsText = settingsText_;
        sim::MassProductionResult result;
        ASSERT_TRUE(sim::RunMassProduction(*drive, input, result, error)) << error;
        infoBlock_ = result.codeAddr / profile_->maxLogSectors;
        codeBlock_ = result.codeBank0 / profile_->maxPhySectors;
        infoAddress_ = result.codeAddr;
        codeAddress_ = codeBlock_ * profile_->maxLogSectors + result.codeBank0 % profile_->maxPhySectors;
    }
    std::vector<std::uint32_t> filled = start.filledBlocks;
    for (std::uint32_t address : start.filledAddresses) {
        filled.push_back(address / profile_->maxLogSectors);
    }
    for (std::uint32_t block : filled) {
        for (std::uint32_t s = 0; s < profile_->maxPhySectors; ++s) {
            drive->Flash().Program({block, s, false}, FilledSector(block, s, profile_->sectorSize));
        }
    }
    drive->PowerOff();
    drive->Flash().MarkAudit();
    drive.reset();
    if (start.norFilled) {
        // The NOR keeps its bytes inverted, like the NAND (erased = hole).
        std::vector<std::uint8_t> image = OldNorImage();
        for (std::uint8_t& b : image) {
            b = static_cast<std::uint8_t>(~b);
        }
        std::fstream nor(bench_ / entry_.dir / "nor.img", std::ios::in | std::ios::out | std::ios::binary);
        nor.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        ASSERT_TRUE(nor.good());
    }
}

void SweepBench::Inject(Fault fault, std::uint32_t at) {
    auto drive = Open();
    ASSERT_NE(drive, nullptr);
    sim::MediaRecord& media = drive->Media();
    std::string error;
    switch (fault) {
        case Fault::None:
            break;
        case Fault::Platform:
            ASSERT_TRUE(sim::AddFault(media, sim::PlatformFault(sim::kAnyRequest, at, 5), error)) << error;
            break;
        case Fault::Check:
            ASSERT_TRUE(sim::AddFault(media, sim::CheckFault(sim::kAnyRequest, at, 3, 0x11, 0), error))
                << error;
            break;
        case Fault::Removed:
            media.removeAfter = at;
            break;
        case Fault::EraseFail:
            ASSERT_TRUE(sim::AddFault(media, sim::BlockFault(sim::FaultKind::EraseFailure, at), error))
                << error;
            break;
        case Fault::ProgramFail:
            ASSERT_TRUE(sim::AddFault(media, sim::BlockFault(sim::FaultKind::ProgramFailure, at), error))
                << error;
            break;
        case Fault::ProgramFailRun:
            for (std::uint32_t b = at; b < at + kFailingRun; ++b) {
                ASSERT_TRUE(sim::AddFault(media, sim::BlockFault(sim::FaultKind::ProgramFailure, b), error))
                    << error;
            }
            break;
        case Fault::ForeignKeys: {
            sim::DriveKeys keys = sim::FactoryDriveKeys();
            for (auto* pair : {&keys.writeKeyMaker07, &keys.writeKeyOther}) {
                (*pair)[0] ^= 0x5A;
                (*pair)[1] ^= 0xA5;
            }
            ASSERT_TRUE(sim::SaveDriveKeysFile(bench_ / entry_.dir / sim::kDriveKeysFile, keys, error))
                << error;
            break;
        }
        case Fault::InfoBitFlip:
            ASSERT_TRUE(sim::AddFault(media, sim::BitFlipFault(infoAddress_, at, 0x04), error)) << error;
            break;
        case Fault::CodeBitFlip:
            ASSERT_TRUE(sim::AddFault(media, sim::BitFlipFault(codeAddress_, at, 0x10), error)) << error;
            break;
        case Fault::NotReady:
            media.notReadyLeft = at;
            break;
    }
}

void SweepBench::LimitRequests(std::uint32_t limit) {
    auto drive = Open();
    ASSERT_NE(drive, nullptr);
    std::string error;
    ASSERT_TRUE(sim::AddFault(drive->Media(), sim::RequestLimitFault(limit), error)) << error;
}

void SweepBench::ClearFaults() {
    auto drive = Open();
    ASSERT_NE(drive, nullptr);
    sim::ClearFaults(drive->Media());
    std::string error;
    EXPECT_TRUE(
        sim::SaveDriveKeysFile(bench_ / entry_.dir / sim::kDriveKeysFile, sim::FactoryDriveKeys(), error))
        << error;
    drive->PowerOff();
    drive->Flash().MarkAudit();
}

ToolRun SweepBench::Tamflash(const std::string& args, const std::string& input) {
    const std::filesystem::path in = root_ / "in.txt", out = root_ / "out.txt", status = root_ / "status.txt";
    std::ofstream(in) << input;
    const std::string command = "cd '" + work_.string() + "' && DRIVESIM_BENCH='" + bench_.string() +
                                "' timeout -s KILL " + std::to_string(kWallSeconds) + " '" + ToolPath() +
                                "' f: " + args + " < '" + in.string() + "' > '" + out.string() +
                                "' 2>&1; echo $? > '" + status.string() + "'";
    ToolRun run;
    if (std::system(command.c_str()) != 0) {
        ADD_FAILURE() << "cannot run: " << command;
    }
    run.output = ReadText(out);
    run.status = std::atoi(ReadText(status).c_str());
    run.stopped = run.status == sim::kRequestLimitExitStatus || run.status == kStatusKilled;
    run.crashed = run.status > 128 && !run.stopped;
    return run;
}

Reading SweepBench::Read() {
    Reading r;
    auto drive = Open();
    if (drive == nullptr) {
        return r;
    }
    const sim::FlashProfile& p = drive->Profile();
    for (std::uint32_t b : drive->Flash().ErasedSinceMark()) {
        r.erasedBlocks.insert(b);
    }
    for (std::uint32_t b : drive->Flash().OverprogrammedSinceMark()) {
        r.overprogrammedBlocks.insert(b);
    }
    for (std::uint64_t page : drive->Flash().ProgrammedSinceMark()) {
        r.programmedBlocks.insert(static_cast<std::uint32_t>(page / p.maxPhySectors));
    }
    sim::ControllerMemory& m = drive->Memory();
    if (m.poweredUp != 0) {
        r.requests = m.requests;
        r.loggedIn = m.loggedIn != 0;
        r.hideAutoRun = m.hideAutoRun;
        r.writeProtect = m.writeProtect;
        r.ispMode = m.ispMode != 0;
        r.xdata.assign(std::begin(m.xdata), std::end(m.xdata));
    }
    const sim::MediaRecord& media = drive->Media();
    r.faultFired = media.removed != 0;
    for (std::uint32_t i = 0; i < std::min<std::uint32_t>(media.faultCount, sim::kMaxFaults); ++i) {
        const sim::FaultRule& f = media.faults[i];
        r.faultFired |= f.fired != 0 && f.kind != sim::FaultKind::RequestLimit;
        if (const std::string_view name = sim::FiredRequestName(f); !name.empty()) {
            r.failedRequest = name;
        }
    }
    // Unplug and plug in: the controller's own start-up decides what the drive now holds.
    drive->PowerOff();
    drive->Control().EnsurePoweredUp();
    r.codeBlock = devcmd::Be16(&m.xdata[sim::xdata::kCodeBlockAddress]);
    r.norBoots = (m.xdata[sim::xdata::kRomMode] & sim::xdata::kExternalRomBit) != 0;
    if (r.codeBlock != sim::kBlankCodeBlockAddress) {
        std::vector<std::uint8_t> sector(p.sectorSize);
        const std::uint32_t page = r.codeBlock;
        drive->Flash().ReadSector({page / p.maxPhySectors, page % p.maxPhySectors, false}, sector);
        r.info.assign(sector.begin(), sector.begin() + 512);
    }
    drive->PowerOff();
    drive->Flash().MarkAudit();
    return r;
}

std::vector<std::uint8_t> SweepBench::Sector(std::uint32_t block, std::uint32_t sector) {
    std::vector<std::uint8_t> data(profile_->sectorSize);
    if (auto drive = Open()) {
        drive->Flash().ReadSector({block, sector, false}, data);
    }
    return data;
}

std::vector<std::uint8_t> SweepBench::Sectors(
    const std::vector<std::pair<std::uint32_t, std::uint32_t>>& at) {
    std::vector<std::uint8_t> data;
    auto drive = Open();
    if (drive == nullptr) {
        return data;
    }
    std::vector<std::uint8_t> sector(profile_->sectorSize);
    for (const auto& [block, s] : at) {
        if (block < profile_->TotalBlocks() && s < profile_->maxPhySectors) {
            drive->Flash().ReadSector({block, s, false}, sector);
            data.insert(data.end(), sector.begin(), sector.end());
        }
    }
    return data;
}

bool SweepBench::IsBlank(std::uint32_t block) {
    auto drive = Open();
    return drive != nullptr && drive->Flash().IsBlank(block);
}

bool SweepBench::IsMarkedBad(std::uint32_t block) {
    auto drive = Open();
    return drive != nullptr && drive->Flash().IsMarkedBad(block);
}

std::set<std::uint32_t> SweepBench::BadBlocks() {
    std::set<std::uint32_t> bad;
    if (auto drive = Open()) {
        for (std::uint32_t b = 0; b < drive->Flash().TotalBlocks(); ++b) {
            if (drive->Flash().IsMarkedBad(b) || drive->Flash().IsFactoryBad(b)) {
                bad.insert(b);
            }
        }
    }
    return bad;
}

std::set<std::uint32_t> SweepBench::NonBlankBlocks() {
    std::set<std::uint32_t> used;
    if (auto drive = Open()) {
        for (std::uint32_t b = 0; b < drive->Flash().TotalBlocks(); ++b) {
            if (!drive->Flash().IsBlank(b)) {
                used.insert(b);
            }
        }
    }
    return used;
}

std::vector<std::uint8_t> SweepBench::BlockWithSpare(std::uint32_t block) {
    std::vector<std::uint8_t> bytes;
    auto drive = Open();
    if (drive == nullptr) {
        return bytes;
    }
    std::vector<std::uint8_t> sector(profile_->sectorSize), spare(sim::kSpareBytes);
    for (std::uint32_t s = 0; s < profile_->maxPhySectors; ++s) {
        drive->Flash().ReadSector({block, s, false}, sector);
        drive->Flash().ReadSpare({block, s, false}, spare);
        bytes.insert(bytes.end(), sector.begin(), sector.end());
        bytes.insert(bytes.end(), spare.begin(), spare.end());
    }
    return bytes;
}

std::vector<std::uint8_t> SweepBench::SectorAt(std::uint32_t address) {
    std::vector<std::uint8_t> data(profile_->sectorSize, 0xFF);
    if (auto drive = Open()) {
        if (const auto at = drive->Flash().Locate(address)) {
            drive->Flash().ReadSector(*at, data);
        }
    }
    return data;
}

std::vector<std::uint8_t> SweepBench::SpareAt(std::uint32_t address) {
    std::vector<std::uint8_t> data(sim::kSpareBytes, 0xFF);
    if (auto drive = Open()) {
        if (const auto at = drive->Flash().Locate(address)) {
            drive->Flash().ReadSpare(*at, data);
        }
    }
    return data;
}

std::vector<std::uint8_t> SweepBench::Nor() {
    std::string bytes = ReadText(bench_ / entry_.dir / "nor.img");
    bytes.resize(kNorSize);
    std::vector<std::uint8_t> nor(bytes.begin(), bytes.end());
    for (std::uint8_t& b : nor) {
        b = static_cast<std::uint8_t>(~b);
    }
    return nor;
}

std::uint64_t SweepBench::DiskBytes() {
    auto drive = Open();
    return drive != nullptr ? drive->Control().DiskSectors() * 512 : 0;
}

std::vector<std::uint8_t> SweepBench::ReadWorkFile(const std::string& name) const {
    const std::string bytes = ReadText(work_ / name);
    return {bytes.begin(), bytes.end()};
}

std::vector<std::uint8_t> SweepBench::FilledSector(std::uint32_t block, std::uint32_t sector,
                                                   std::size_t size) {
    std::vector<std::uint8_t> data(size);
    for (std::size_t i = 0; i < size; ++i) {
        data[i] = static_cast<std::uint8_t>(block * 31 + sector * 7 + i * 3 + 1);
    }
    return data;
}

std::vector<std::uint8_t> SweepBench::OldNorImage() {
    std::vector<std::uint8_t> image(kNorSize);
    for (std::size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<std::uint8_t>(i * 5 + 2);
    }
    const char signature[] = {'U', 'S', 'B', 'D'};
    std::copy(std::begin(signature), std::end(signature), image.end() - 4);
    return image;
}

}  // namespace sweep
