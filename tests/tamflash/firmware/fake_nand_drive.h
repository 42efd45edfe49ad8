#pragma once
// A small NAND drive behind the recording fake volume: enough of the controller's physical
// sector commands (erase, program, read, flash parameters, chip ID, XDATA) to run the
// firmware write and the dumps against, with bad blocks, read faults and a log of what was
// erased and programmed.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "devcmd/byte_order.h"
#include "tests/support/fake_volume.h"

namespace firmwaretest {

struct NandGeometry {
    std::uint16_t maxPhySectors = 64;
    std::uint16_t maxLogSectors = 64;
    std::uint16_t sectorSize = 2048;
    std::uint16_t blocks = 1024;
    std::uint8_t model = 0x31;
    std::uint8_t attribute = 0x08;  // 2048-byte sectors
    std::uint8_t fwSelect = 0;
};

class FakeNandDrive {
  public:
    explicit FakeNandDrive(NandGeometry g = {}) : geometry(g) {}

    NandGeometry geometry;
    std::array<std::uint8_t, 5> chipId{0xEC, 0xDA, 0x10, 0x95, 0x44};
    std::uint8_t dualDetect = 0;
    std::uint16_t storedCodeAddress = 0xFFFF;  // XDATA 0x412F
    std::set<std::uint32_t> badBlocks;         // erase reports a bad block
    std::set<std::uint32_t> unansweredErases;  // erase requests that fail in transport
    std::set<std::uint32_t> refusedErases;     // erase requests answered with CHECK CONDITION
    // Requests that fail in transport (the drive removed, a broken cable): nothing is done.
    std::function<bool(const testsupport::SentRequest&)> fails;
    // Changes the data a read returns: (sector address, data) -> nothing.
    std::function<void(std::uint32_t, std::vector<std::uint8_t>&)> readFault;

    std::vector<std::uint32_t> erasedBlocks;    // block numbers in erase order
    std::vector<std::uint32_t> writtenSectors;  // sector addresses in program order
    std::vector<std::uint32_t> reprogrammed;    // sectors programmed twice without an erase
    std::vector<std::uint32_t> markedBad;       // MarkBadBlock addresses

    std::uint32_t BlockOf(std::uint32_t addr) const { return addr / geometry.maxLogSectors; }

    std::vector<std::uint8_t> Sector(std::uint32_t addr) const {
        const auto it = sectors_.find(addr);
        return it == sectors_.end() ? std::vector<std::uint8_t>(geometry.sectorSize, 0xFF) : it->second;
    }
    void SetSector(std::uint32_t addr, std::vector<std::uint8_t> data) {
        data.resize(geometry.sectorSize, 0xFF);
        sectors_[addr] = std::move(data);
    }
    std::set<std::uint32_t> TouchedBlocks() const {
        std::set<std::uint32_t> blocks(erasedBlocks.begin(), erasedBlocks.end());
        for (const std::uint32_t s : writtenSectors) {
            blocks.insert(BlockOf(s));
        }
        return blocks;
    }

    std::vector<std::uint8_t> FlashParams(std::uint32_t addr) const {
        std::vector<std::uint8_t> r(34, 0);
        const NandGeometry& g = geometry;
        r[0] = g.model;
        r[1] = g.attribute;
        devcmd::PutBe16(&r[3], g.blocks);
        r[5] = 1;
        r[6] = 1;
        devcmd::PutBe16(&r[7], g.maxLogSectors);
        devcmd::PutBe16(&r[9], static_cast<std::uint16_t>(g.blocks - 24));
        r[11] = 1;
        devcmd::PutBe16(&r[12], g.maxPhySectors);
        devcmd::PutBe16(&r[22], g.sectorSize);
        // The physical place of a sector, in the compact form.
        const std::uint32_t compact = BlockOf(addr) * g.maxPhySectors + addr % g.maxLogSectors;
        devcmd::PutBe16(&r[26], static_cast<std::uint16_t>(compact));
        r[28] = 1;
        r[33] = g.fwSelect;
        return r;
    }

    testsupport::Reply Answer(const testsupport::SentRequest& r) {
        testsupport::Reply reply;
        const auto& c = r.cdb;
        const std::uint32_t addr = c.size() >= 6 ? devcmd::Be32(&c[2]) : 0;
        if (fails && fails(r)) {
            reply.ok = false;
            reply.lastError = 31;
            return reply;
        }
        switch (c.at(0)) {
            case 0xFE:  // PHYEraseWithReturn
                if (refusedErases.count(BlockOf(addr)) != 0) {
                    reply.scsiStatus = 2;
                    reply.data = {0};
                    return reply;
                }
                if (unansweredErases.count(BlockOf(addr)) != 0) {
                    reply.ok = false;
                    reply.lastError = 31;
                    return reply;
                }
                erasedBlocks.push_back(BlockOf(addr));
                if (badBlocks.count(BlockOf(addr)) != 0) {
                    reply.data = {1};
                    return reply;
                }
                Erase(BlockOf(addr));
                reply.data = {0};
                return reply;
            case 0xFA: {  // WritePHYSectors
                const std::uint32_t n = c.at(8);
                for (std::uint32_t i = 0; i < n; ++i) {
                    const std::uint32_t s = addr + i;
                    if (sectors_.count(s) != 0) {
                        reprogrammed.push_back(s);
                    }
                    writtenSectors.push_back(s);
                    const auto first =
                        r.dataOut.begin() + static_cast<std::ptrdiff_t>(i * geometry.sectorSize);
                    sectors_[s].assign(first, first + geometry.sectorSize);
                }
                return reply;
            }
            case 0xF8: {  // ReadPHYSectors
                for (std::uint32_t i = 0; i < c.at(8); ++i) {
                    std::vector<std::uint8_t> data = Sector(addr + i);
                    if (readFault) {
                        readFault(addr + i, data);
                    }
                    reply.data.insert(reply.data.end(), data.begin(), data.end());
                }
                return reply;
            }
            case 0xF2:  // GetPhyInquiry
                reply.data = FlashParams(addr);
                return reply;
            case 0xFB:  // MarkBadBlock
                markedBad.push_back(addr);
                return reply;
            case 0xFD:
                return AnswerFD(r);
            default:
                return reply;
        }
    }

    void Attach(testsupport::FakeVolume& volume) {
        volume.responder = [this](const testsupport::SentRequest& r) { return Answer(r); };
    }

  private:
    testsupport::Reply AnswerFD(const testsupport::SentRequest& r) {
        testsupport::Reply reply;
        const auto& c = r.cdb;
        if (c.at(1) == 0x10 || c.at(1) == 0x18) {  // GetChipID
            reply.data.assign(chipId.begin(), chipId.end());
            reply.data.resize(8, 0);
        } else if (c.at(1) == 0x00 && c.at(2) == 0x00) {  // ReadXdata
            const std::uint32_t address = static_cast<std::uint32_t>(c.at(3) << 8 | c.at(4));
            reply.data.assign(512, 0);
            if (address == 0x46DA) {
                reply.data[0] = dualDetect;
            } else if (address == 0x412F) {
                devcmd::PutBe16(reply.data.data(), storedCodeAddress);
            }
        } else if (c.at(1) == 0x06 && c.at(2) == 0x07) {  // TurnOnISP2
            reply.data = {0};
        } else if (c.at(1) == 0x16) {  // TurnOnISP
            reply.data = {0};
        }
        return reply;
    }

    void Erase(std::uint32_t block) {
        const std::uint32_t first = block * geometry.maxLogSectors;
        sectors_.erase(sectors_.lower_bound(first), sectors_.lower_bound(first + geometry.maxLogSectors));
    }

    std::map<std::uint32_t, std::vector<std::uint8_t>> sectors_;
};

}  // namespace firmwaretest
