#pragma once
// The simulated controller of the R71x/R740 family: it answers every request of the command
// table from the state of its memory (XDATA, code RAM, mode flags) and of its media (NAND, NOR,
// SD cards, the logical disk). The rules it enforces are listed in sim/README.md.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sim/code_image.h"
#include "sim/controller_state.h"
#include "sim/drive_config.h"
#include "sim/flash_profile.h"
#include "sim/mapped_region.h"
#include "sim/nand.h"
#include "sim/scsi.h"
#include "sim/time_model.h"

namespace sim {

struct ControllerParts {
    const DriveConfig* config = nullptr;
    const FlashProfile* profile = nullptr;
    Nand* nand = nullptr;
    ControllerMemory* memory = nullptr;
    MediaRecord* media = nullptr;
    MappedRegion* nor = nullptr;       // 64 KiB, kept inverted; null when no NOR is fitted
    std::vector<MappedRegion*> cards;  // one per card slot with a card
    MappedRegion* disk = nullptr;      // the logical disk, 512-byte sectors
};

inline constexpr std::uint32_t kNorSize = 0x10000;
inline constexpr std::uint16_t kBlankCodeBlockAddress = 0x8001;  // above 0x8000: no information block

// The name of the request a CDB carries (the names of the command table), for faults and logs.
std::string_view CommandName(std::span<const std::uint8_t> cdb);

class Controller {
  public:
    explicit Controller(ControllerParts parts);

    Response Execute(const Request& request);
    // What the last request cost the controller, for the time model.
    const ControllerWork& LastWork() const { return nand_.Work(); }

    // Power: a cold start clears the memory and runs the start-up search.
    void PowerOff() {
        mem_.poweredUp = 0;
        lastSense_ = {};
    }
    void EnsurePoweredUp();

    std::uint64_t DiskSectors() const;

  private:
    Response Answer(const Request& request);
    Response Dispatch(const Request& r);
    bool ApplyFaults(std::string_view name, Response& out);

    // Start-up (controller_startup.cpp).
    void ColdStart();
    void Restart();
    void RefreshRegisters();
    std::uint16_t FindInformationBlock(std::vector<std::uint8_t>& block) const;
    void BuildInquiry(const std::vector<std::uint8_t>* block);
    void CountBackupIspStart();

    // Memory and modes (controller_memory.cpp).
    Response Inquiry(const Request& r);
    Response ReadXdata(const Request& r);
    Response WriteXdata(const Request& r, std::uint16_t address, std::uint32_t count);
    Response ReadSpace2(const Request& r);
    Response ReadCodeMemory(const Request& r);
    Response IspControl(const Request& r);
    Response TurnOnIsp2(const Request& r);
    void AfterWrite(std::uint16_t address, std::uint32_t count);
    bool LoadedSection(SectionInfo& out) const;
    bool LoadedCodeFor(SectionKind a, SectionKind b) const;

    // Flash (controller_flash.cpp).
    Response GetChipId(const Request& r);
    Response GetPhyInquiry(const Request& r);
    Response DualDetect(const Request& r);
    Response ReadPhySectors(const Request& r);
    Response ReadHighWindow(const Request& r, std::uint32_t unit, std::uint32_t count);
    Response WritePhySectors(const Request& r);
    Response ReadRedundant(const Request& r);
    Response MarkBadBlock(const Request& r);
    Response EraseWithReturn(const Request& r);
    Response CheckBlock(const Request& r);
    bool EraseFails(std::uint32_t block) const;
    bool ProgramFails(std::uint32_t block) const;
    void ApplyBitFlips(std::uint64_t address, std::span<std::uint8_t> sector) const;
    std::uint16_t CompactAddress(std::uint64_t address) const;

    // Services (controller_services.cpp).
    Response TestUnitReady();
    Response ReadCapacity(const Request& r);
    Response ReadLogical(const Request& r);
    Response VendorWriteTest(const Request& r);
    // The standard disk commands a host's mass-storage driver sends (controller_disk.cpp).
    Response RequestSense(const Request& r);
    Response ModeSense6(const Request& r);
    Response WriteLogical(const Request& r);
    Response Login(const Request& r);
    Response Ltt(const Request& r);
    Response SdTransfer(const Request& r);
    Response Nor(const Request& r);
    Response PortStatus(const Request& r);
    Response ReportStatus(const Request& r);
    void OnChallengeWritten();
    std::array<std::uint8_t, 22> ExpectedLoginResponse() const;
    // The logical disk is kept apart from the NAND; its transfers cost the pages they would touch.
    void ChargeLogicalTransfer(std::uint64_t bytes, bool write);
    bool IsCardUnit(std::uint8_t unit) const { return unit >= config_.diskUnits; }
    MappedRegion* CardForUnit(std::uint8_t unit) const;

    std::uint8_t* X(std::uint32_t address) { return &mem_.xdata[address & 0xFFFF]; }
    void PutX16(std::uint16_t address, std::uint16_t v);
    std::uint16_t GetX16(std::uint16_t address) const;
    std::uint8_t NorByte(std::uint32_t offset) const;

    const DriveConfig& config_;
    const FlashProfile& profile_;
    Nand& nand_;
    ControllerMemory& mem_;
    MediaRecord& media_;
    MappedRegion* nor_;
    std::vector<MappedRegion*> cards_;
    MappedRegion* disk_;
    std::vector<std::string> acceptedImages_;
    // The sense of the last failed request, for REQUEST SENSE; lost at power-off like a real
    // controller's.
    std::array<std::uint8_t, 18> lastSense_{};
};

// Helpers shared by the controller's source files.
std::uint32_t CdbBe32(std::span<const std::uint8_t> cdb, std::size_t offset);
std::uint16_t CdbBe16(std::span<const std::uint8_t> cdb, std::size_t offset);
// Copies a reply into the request's data area (as much as fits) and says how much went.
std::uint32_t Reply(const Request& r, std::span<const std::uint8_t> bytes);
// The information block test the controller applies: the signature and the four checksums.
bool IsValidInformationBlock(std::span<const std::uint8_t> block);

}  // namespace sim
