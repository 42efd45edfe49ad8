#include "tests/quenview/discovery/fake_drive.h"

#include <algorithm>

namespace qtest {

testsupport::Reply FakeDrive::Respond(const testsupport::SentRequest& r) {
    testsupport::Reply reply;
    const auto& cdb = r.cdb;
    std::vector<std::uint8_t> data(r.length, 0);
    switch (cdb[0]) {
        case 0x12:
            std::copy(tag.begin(), tag.end(), data.begin() + 36);
            break;
        case 0xF3:
            data[0] = statusF3;
            break;
        case 0xF2:
            if (failFlashParams) {
                reply.scsiStatus = 2;
                break;
            }
            devcmd::PutBe16(&data[3], MAXBlock);
            devcmd::PutBe16(&data[7], maxLogSectors);
            devcmd::PutBe16(&data[12], maxPhySectors);
            devcmd::PutBe16(&data[22], sectorSize);
            break;
        case 0xF8: {
            const std::uint32_t address = devcmd::Be32(&cdb[2]);
            const std::uint32_t count = devcmd::Be16(&cdb[7]);
            if (++sectorReadCount[address] > 1 && failRereadOf.count(address) != 0) {
                reply.scsiStatus = 2;
                break;
            }
            for (std::uint32_t i = 0; i < count; ++i) {
                const auto it = sectors.find(address + i);
                if (it == sectors.end()) {
                    continue;
                }
                const std::size_t at = static_cast<std::size_t>(i) * sectorSize;
                if (at < data.size()) {
                    const std::size_t n = std::min(it->second.size(), data.size() - at);
                    std::copy_n(it->second.begin(), n, data.begin() + static_cast<std::ptrdiff_t>(at));
                }
            }
            break;
        }
        case 0x25:
            data = {0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00};
            break;
        case 0xFD:
            if (cdb[1] == 0x00 && cdb[2] == 0x00) {
                const auto address = devcmd::Be16(&cdb[3]);
                data[0] = xdata.count(address) ? xdata[address] : 0;
            } else if (cdb[1] == 0x00 && cdb[2] == 0x01) {
                if (failFirstTimingWrite && devcmd::Be16(&cdb[3]) == 0x004C) {
                    failFirstTimingWrite = false;
                    reply.ok = false;
                    reply.lastError = 31;
                    return reply;
                }
                xdataWrites.emplace_back(devcmd::Be16(&cdb[3]), cdb[5]);
            } else if (cdb[1] == 0x02) {
                data[0] = statusFD02;
            } else if (cdb[1] == 0x10) {
                std::copy(chipId.begin(), chipId.end(), data.begin());
            }
            break;
        default:
            break;
    }
    reply.data = std::move(data);
    return reply;
}

std::size_t FakeDrive::CountOp(std::uint8_t op) const {
    return static_cast<std::size_t>(
        std::count_if(log.begin(), log.end(), [op](const auto& r) { return r.cdb[0] == op; }));
}

std::vector<std::uint32_t> FakeDrive::SectorReads() const {
    std::vector<std::uint32_t> out;
    for (const auto& r : log) {
        if (r.cdb[0] == 0xF8) {
            out.push_back(devcmd::Be32(&r.cdb[2]));
        }
    }
    return out;
}

}  // namespace qtest
