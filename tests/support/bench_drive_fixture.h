#pragma once
// The bench's drive in this process behind the recording fake volume: a working controller with
// its NAND, XDATA and information block for unit tests that need one. Every request is recorded;
// failures are injected with FailRequest (by CDB) or the bench's own fault rules (by name,
// block or sector). Only where the bench is built (not in the Windows build).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "devcmd/byte_order.h"
#include "sim/drive.h"
#include "sim/drive_volume.h"
#include "sim/faults.h"
#include "sim/flash_profile.h"
#include "tests/support/fake_volume.h"
#include "tests/support/request_names.h"

namespace testsupport {

class BenchDrive {
  public:
    explicit BenchDrive(sim::DriveConfig config = {}) {
        std::string error;
        drive_ = sim::Drive::InMemory(config, error);
        if (drive_ == nullptr) {
            ADD_FAILURE() << error;
            return;
        }
        driveVolume_ = std::make_unique<sim::DriveVolume>(*drive_, 0);
        volume.drive = driveVolume_.get();
        drive_->Flash().MarkAudit();
    }
    // A drive of one flash profile (`drivesim profiles`).
    explicit BenchDrive(const char* profile) : BenchDrive(WithProfile(profile)) {}

    static sim::DriveConfig WithProfile(const char* profile) {
        sim::DriveConfig config;
        config.flashProfile = profile;
        return config;
    }

    sim::Drive& Sim() { return *drive_; }
    const sim::FlashProfile& Profile() const { return drive_->Profile(); }
    std::uint32_t BlockOf(std::uint32_t address) const { return address / Profile().maxLogSectors; }

    // The record GetPhyInquiry answers, with `address`'s physical place in bytes 26-27.
    std::array<std::uint8_t, sim::kFlashParamsSize> FlashParams(std::uint16_t address = 0) const {
        return sim::EncodeFlashParams(Profile(), address);
    }

    // A sector as the flash holds it now.
    std::vector<std::uint8_t> Sector(std::uint32_t address) const {
        std::vector<std::uint8_t> data(Profile().sectorSize, 0xFF);
        if (const auto at = drive_->Flash().Locate(address)) {
            drive_->Flash().ReadSector(*at, data);
        }
        return data;
    }
    // Programs a sector straight into the flash (as an earlier run left it), padded with 0xFF;
    // the audit starts again after it.
    void PutSector(std::uint32_t address, std::vector<std::uint8_t> data) {
        data.resize(Profile().sectorSize, 0xFF);
        const auto at = drive_->Flash().Locate(address);
        ASSERT_TRUE(at.has_value() && !at->gap) << address;
        drive_->Flash().Program(*at, data);
        drive_->Flash().MarkAudit();
    }

    // Blocks erased since the drive was set up (in block order).
    std::vector<std::uint32_t> ErasedBlocks() const { return drive_->Flash().ErasedSinceMark(); }
    // Sectors programmed since the drive was set up, as physical sector addresses.
    std::vector<std::uint32_t> ProgrammedSectors() const {
        std::vector<std::uint32_t> sectors;
        for (const std::uint64_t page : drive_->Flash().ProgrammedSinceMark()) {
            const auto block = static_cast<std::uint32_t>(page / Profile().maxPhySectors);
            sectors.push_back(block * Profile().maxLogSectors +
                              static_cast<std::uint32_t>(page % Profile().maxPhySectors));
        }
        return sectors;
    }

    // Blocks erased or programmed since the drive was set up.
    std::set<std::uint32_t> TouchedBlocks() const {
        const auto erased = ErasedBlocks();
        std::set<std::uint32_t> blocks(erased.begin(), erased.end());
        for (const std::uint32_t s : ProgrammedSectors()) {
            blocks.insert(BlockOf(s));
        }
        return blocks;
    }
    // The block of every PHYEraseWithReturn sent, in order, whatever its outcome.
    std::vector<std::uint32_t> EraseRequests() const {
        std::vector<std::uint32_t> blocks;
        for (const std::uint32_t a : Addresses("PHYEraseWithReturn")) {
            blocks.push_back(BlockOf(a));
        }
        return blocks;
    }
    // From now on, every sector that ReadPHYSectors brings back passes through `change` first
    // (sector address, its bytes): a read that comes back wrong while the flash holds the data.
    void OnSectorRead(std::function<void(std::uint32_t, std::span<std::uint8_t>)> change) {
        volume.alterReply = [this, change = std::move(change)](const SentRequest& r,
                                                               std::span<std::uint8_t> data) {
            if (RequestName(r) != "ReadPHYSectors" || (r.cdb.at(2) == 0xFE)) {
                return;
            }
            const std::uint32_t first = devcmd::Be32(&r.cdb[2]);
            const std::size_t size = Profile().sectorSize;
            for (std::size_t i = 0; (i + 1) * size <= data.size(); ++i) {
                change(first + static_cast<std::uint32_t>(i), data.subspan(i * size, size));
            }
        };
    }

    // The recorded requests of one name, and their addresses (CDB bytes 2-5).
    std::vector<const SentRequest*> Sent(std::string_view name) const {
        std::vector<const SentRequest*> found;
        for (const auto& r : volume.sent) {
            if (RequestName(r) == name) {
                found.push_back(&r);
            }
        }
        return found;
    }
    std::vector<std::uint32_t> Addresses(std::string_view name) const {
        std::vector<std::uint32_t> addresses;
        for (const SentRequest* r : Sent(name)) {
            addresses.push_back(r->cdb.size() >= 6 ? devcmd::Be32(&r->cdb[2]) : 0);
        }
        return addresses;
    }
    // Sectors that a WritePHYSectors reached again without an erase of their block between:
    // NAND cannot take a second program.
    std::vector<std::uint32_t> SectorsWrittenTwice() const {
        std::vector<std::uint32_t> written;
        std::vector<std::uint32_t> twice;
        for (const auto& r : volume.sent) {
            const std::string name = RequestName(r);
            if (name == "PHYEraseWithReturn") {
                const std::uint32_t block = BlockOf(devcmd::Be32(&r.cdb[2]));
                std::erase_if(written, [&](std::uint32_t s) { return BlockOf(s) == block; });
            } else if (name == "WritePHYSectors") {
                const std::uint32_t first = devcmd::Be32(&r.cdb[2]);
                for (std::uint32_t s = first; s < first + r.cdb.at(8); ++s) {
                    (std::find(written.begin(), written.end(), s) == written.end() ? written : twice)
                        .push_back(s);
                }
            }
        }
        return twice;
    }

    void Fault(const sim::FaultRule& rule) {
        std::string error;
        ASSERT_TRUE(sim::AddFault(drive_->Media(), rule, error)) << error;
    }

    FakeVolume volume;  // hand this to the code under test

  private:
    std::unique_ptr<sim::Drive> drive_;
    std::unique_ptr<sim::DriveVolume> driveVolume_;
};

}  // namespace testsupport
