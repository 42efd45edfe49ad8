#pragma once
// A scripted controller of the supported family for the viewer's tests: it answers the viewer's
// requests from a few fields and keeps every request it saw.
#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "devcmd/byte_order.h"
#include "tests/quenview/discovery/stored_blocks.h"
#include "tests/support/fake_volume.h"

namespace qtest {

struct FakeDrive {
    std::string tag = "Rtff R715 Disk";
    std::map<std::uint16_t, std::uint8_t> xdata;  // first byte of a page read at that address
    std::array<std::uint8_t, 5> chipId = {0xEC, 0xD3, 0x51, 0x95, 0x58};
    std::uint16_t MAXBlock = 64;
    std::uint16_t maxLogSectors = 4;
    std::uint16_t maxPhySectors = 4;
    std::uint16_t sectorSize = 512;
    std::map<std::uint32_t, std::vector<std::uint8_t>> sectors;  // by physical sector address
    std::uint8_t statusF3 = 0;
    std::uint8_t statusFD02 = 0;
    bool failFlashParams = false;
    bool failFirstTimingWrite = false;
    std::set<std::uint32_t> failRereadOf;  // sectors whose reads after the first one fail
    std::map<std::uint32_t, int> sectorReadCount;

    std::vector<testsupport::SentRequest> log;
    std::vector<std::pair<std::uint16_t, std::uint8_t>> xdataWrites;  // address, CDB value byte

    testsupport::Reply Respond(const testsupport::SentRequest& r);

    std::size_t CountOp(std::uint8_t op) const;
    std::vector<std::uint32_t> SectorReads() const;  // addresses of ReadPHYSectors, in order
};

inline std::unique_ptr<testsupport::FakeVolume> VolumeFor(FakeDrive& drive) {
    auto volume = std::make_unique<testsupport::FakeVolume>();
    volume->responder = [&drive](const testsupport::SentRequest& r) {
        drive.log.push_back(r);
        return drive.Respond(r);
    };
    return volume;
}

}  // namespace qtest
