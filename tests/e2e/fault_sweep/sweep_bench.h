#pragma once
// The bench of the fault sweep: one drive F of a chosen controller and flash, set up afresh before
// every run (blank, or as the bench's own production run leaves it, with chosen blocks and the NOR
// holding data). The real
// tamflash runs against it as a program of its own, bounded by the bench's request limit and a
// wall-clock limit, so a run that never ends is stopped and reported, not waited for.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "sim/bench.h"
#include "sim/drive.h"
#include "sim/drive_config.h"
#include "sim/flash_profile.h"

namespace sweep {

struct StartState {
    bool programmed = true;                      // firmware and information block in place
    std::vector<std::uint32_t> filledBlocks;     // blocks that hold data before the run
    std::vector<std::uint32_t> filledAddresses;  // and the blocks of these sectors, on any geometry
    bool norFilled = false;                      // the NOR holds an older bootable image
    std::vector<std::uint32_t> badBlocks;        // the flash's own bad blocks
};

// The drive the sweep runs on: controller, flash and card slots.
struct DriveSetup {
    std::string name;  // as the sweep reports it
    sim::ControllerModel model = sim::ControllerModel::R715;
    std::string profile = "slc2k";
    std::vector<std::uint32_t> cardSectors;
};

enum class Fault {
    None,
    Platform,
    Check,
    Removed,
    EraseFail,
    ProgramFail,
    ProgramFailRun,  // `at` and the blocks after it, kFailingRun in all, fail to program
    ForeignKeys,     // the drive's write keys differ from the tool's: every write is refused
    InfoBitFlip,     // reading the information sector flips a bit at byte `at`
    CodeBitFlip,     // reading the first firmware sector flips a bit at byte `at`
    NotReady,        // TEST UNIT READY answers "not ready" `at` times
};

inline constexpr std::uint32_t kFailingRun = 3;

struct ToolRun {
    std::string output;
    int status = 0;
    bool stopped = false;  // the request limit or the wall-clock limit ended it
    bool crashed = false;  // ended by a signal of its own
};

// What the bench itself saw: the audit since the run started, the controller's state as the run
// left it, and what its start-up search found after a power cycle.
struct Reading {
    std::set<std::uint32_t> erasedBlocks;
    std::set<std::uint32_t> programmedBlocks;      // bad-block marks and spare writes included
    std::set<std::uint32_t> overprogrammedBlocks;  // programmed over data that was not erased
    std::uint32_t requests = 0;                    // requests answered since the power-up that began the run
    bool loggedIn = false;
    std::uint8_t hideAutoRun = 0;
    std::uint8_t writeProtect = 0;
    std::uint16_t codeBlock = 0;      // XDATA 0x412F after a cold start (compact form)
    std::vector<std::uint8_t> info;   // the block the start-up took; empty when it found none
    bool norBoots = false;            // the start-up saw the NOR's boot signature
    bool faultFired = false;          // the injected request failure or removal happened
    std::string failedRequest;        // the request the injected failure answered
    bool ispMode = false;             // code RAM writable when the run ended
    std::vector<std::uint8_t> xdata;  // bank 0 as the run left it

    bool HasInfo() const { return !info.empty(); }
};

class SweepBench {
  public:
    explicit SweepBench(const DriveSetup& setup);
    ~SweepBench();
    SweepBench(const SweepBench&) = delete;
    SweepBench& operator=(const SweepBench&) = delete;

    // A fresh drive F in that state, powered off (the next request starts it cold), audit marked;
    // the block backups of earlier runs are gone from the working directory.
    void Prepare(const StartState& start);
    // `at`: the request position, or the block of an erase or program failure.
    void Inject(Fault fault, std::uint32_t at);
    void LimitRequests(std::uint32_t limit);
    // Removes every fault, plugs a dropped drive back in and powers it off.
    void ClearFaults();

    ToolRun Tamflash(const std::string& args, const std::string& input);
    // Call once after each run: it power-cycles the drive.
    Reading Read();

    std::vector<std::uint8_t> Sector(std::uint32_t block, std::uint32_t sector);
    // Several sectors (block, sector) one after the other; blocks beyond the flash read as empty.
    std::vector<std::uint8_t> Sectors(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& at);
    bool IsBlank(std::uint32_t block);
    bool IsMarkedBad(std::uint32_t block);
    // Marked bad or bad from the factory, as the controller's block check sees them.
    std::set<std::uint32_t> BadBlocks();
    std::set<std::uint32_t> NonBlankBlocks();
    // A sector and its spare area by the tool's physical sector address.
    // Every sector of a block followed by its spare area, sector after sector.
    std::vector<std::uint8_t> BlockWithSpare(std::uint32_t block);
    std::vector<std::uint8_t> SectorAt(std::uint32_t address);
    std::vector<std::uint8_t> SpareAt(std::uint32_t address);
    std::vector<std::uint8_t> Nor();  // the 64 KiB as the NOR holds them
    std::uint64_t DiskBytes();
    const sim::FlashProfile& Profile() const { return *profile_; }
    std::uint32_t InfoBlockNumber() const { return infoBlock_; }  // where the production run put it
    std::uint32_t CodeBlockNumber() const { return codeBlock_; }
    const DriveSetup& Setup() const { return setup_; }
    const std::filesystem::path& Work() const { return work_; }
    std::vector<std::uint8_t> ReadWorkFile(const std::string& name) const;

    // The data a filled block holds before the run.
    static std::vector<std::uint8_t> FilledSector(std::uint32_t block, std::uint32_t sector,
                                                  std::size_t size);
    static std::vector<std::uint8_t> OldNorImage();

  private:
    std::unique_ptr<sim::Drive> Open();

    DriveSetup setup_;
    std::filesystem::path root_, bench_, work_;
    std::string settingsText_;
    sim::BenchDriveEntry entry_;
    const sim::FlashProfile* profile_ = nullptr;
    std::uint32_t infoBlock_ = 0;
    std::uint32_t codeBlock_ = 0;
    std::uint32_t infoAddress_ = 0;  // the information sector, as the tool addresses it
    std::uint32_t codeAddress_ = 0;  // the first firmware sector
};

}  // namespace sweep
