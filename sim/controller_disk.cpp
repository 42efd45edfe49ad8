// The standard disk commands a host's mass-storage driver sends besides INQUIRY, READ CAPACITY
// and READ(10): the sense of the last failure, the mode header and writes to the logical disk.
#include <algorithm>
#include <array>
#include <cstring>

#include "devcmd/byte_order.h"
#include "sim/controller.h"

namespace sim {

namespace {

constexpr std::uint32_t kSector = 512;
constexpr std::uint8_t kSenseNoSense = 0x70;  // current error, fixed format, no sense key

}  // namespace

Response Controller::RequestSense(const Request& r) {
    std::array<std::uint8_t, 18> sense = lastSense_;
    if (sense[0] == 0) {
        sense[0] = kSenseNoSense;
        sense[7] = 10;
    }
    lastSense_ = {};
    const std::size_t allocation = r.cdb.size() > 4 ? r.cdb[4] : 0;
    return Response::Good(Reply(r, std::span(sense).first(std::min(allocation, sense.size()))));
}

Response Controller::ModeSense6(const Request& r) {
    // Only the header: no block descriptor and no pages, which hosts read as "no caching page,
    // write through"; bit 7 of the device-specific byte is the write protection.
    const std::array<std::uint8_t, 4> header = {
        3, 0, static_cast<std::uint8_t>(mem_.writeProtect != 0 ? 0x80 : 0), 0};
    const std::size_t allocation = r.cdb.size() > 4 ? r.cdb[4] : 0;
    return Response::Good(Reply(r, std::span(header).first(std::min(allocation, header.size()))));
}

Response Controller::WriteLogical(const Request& r) {
    MappedRegion* region = IsCardUnit(r.unit) ? CardForUnit(r.unit) : disk_;
    if (region == nullptr) {
        return Response::Check(SenseKey::NotReady, kAscMediumNotPresent);
    }
    if (mem_.writeProtect != 0) {
        return Response::Check(SenseKey::DataProtect, kAscWriteProtected);
    }
    const std::uint64_t lba = CdbBe32(r.cdb, 2);
    const std::uint64_t count = CdbBe16(r.cdb, 7);
    if ((lba + count) * kSector > region->Size()) {
        return Response::Check(SenseKey::IllegalRequest, kAscLbaOutOfRange);
    }
    if (r.dataIn || r.data.size() < count * kSector) {
        return Response::Check(SenseKey::IllegalRequest, kAscInvalidFieldInCdb);
    }
    std::copy_n(r.data.begin(), count * kSector,
                region->Bytes().begin() + static_cast<std::ptrdiff_t>(lba * kSector));
    ChargeLogicalTransfer(count * kSector, true);
    return Response::Good();
}

}  // namespace sim
