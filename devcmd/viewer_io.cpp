#include "devcmd/viewer_io.h"

#include <cassert>
#include <cstring>

#include "devcmd/byte_order.h"
#include "devcmd/command_table.h"
#include "devcmd/records.h"
#include "devcmd/request_header.h"
#include "devcmd/transmit.h"

namespace devcmd {

namespace {

RequestOutcome SendDirect(const std::uint8_t* cdb, std::uint8_t cdbLength, std::uint32_t length,
                          std::uint32_t timeout, std::uint8_t* buffer, bool dataIn,
                          platform::Volume& volume) {
    DirectRequest request{};
    FillHeader(request.header, platform::RecordKind::Direct,
               {cdb, cdbLength, kSenseLength, dataIn, length, timeout}, buffer);
    const platform::IoResult io =
        Transmit(volume, platform::RecordKind::Direct, reinterpret_cast<std::uint8_t*>(&request), buffer);
    return JudgeRequest(io, reinterpret_cast<const std::uint8_t*>(&request),
                        {buffer, buffer == nullptr ? 0 : length});
}

}  // namespace

RequestOutcome IssueCommandIn(const std::uint8_t* cdb, std::uint8_t cdbLength, std::uint32_t length,
                              std::uint32_t timeoutSeconds, std::uint8_t* dest, platform::Volume& volume) {
    if (length >= sizeof(BufferedRequest::Data)) {
        return SendDirect(cdb, cdbLength, length, timeoutSeconds, dest, true, volume);
    }
    BufferedRequest request{};
    FillHeader(request.header, platform::RecordKind::Buffered,
               {cdb, cdbLength, kSenseLength, true, length, timeoutSeconds}, nullptr);
    const platform::IoResult io =
        Transmit(volume, platform::RecordKind::Buffered, reinterpret_cast<std::uint8_t*>(&request), nullptr);
    const RequestOutcome outcome = JudgeRequest(io, reinterpret_cast<const std::uint8_t*>(&request),
                                                {dest, dest == nullptr ? 0 : length});
    if (!outcome) {
        return outcome;  // the destination stays as it was
    }
    if (length != 0 && dest != nullptr) {
        std::memcpy(dest, request.Data, length);
    }
    return outcome;
}

RequestOutcome IssueCommandOut(const std::uint8_t* cdb, std::uint8_t cdbLength, std::uint32_t length,
                               std::uint32_t timeoutSeconds, const std::uint8_t* source,
                               platform::Volume& volume) {
    return SendDirect(cdb, cdbLength, length, timeoutSeconds, const_cast<std::uint8_t*>(source), false,
                      volume);
}

namespace viewer {

namespace {
ViewerRequest FromRow(const CommandRow& row, std::uint32_t length) {
    ViewerRequest r;
    std::memcpy(r.cdb.data(), row.cdb, sizeof row.cdb);
    r.cdbLength = row.cdbLength;
    r.length = length;
    r.timeout = row.timeout;
    r.out = !row.dataIn;
    return r;
}

// A row with a fixed length.
ViewerRequest FromRow(Cmd cmd) {
    const CommandRow& row = Row(cmd);
    assert(HasFixedLength(row));
    return FromRow(row, row.length);
}

// A row whose length the caller gives.
ViewerRequest FromRow(Cmd cmd, std::uint32_t length) {
    const CommandRow& row = Row(cmd);
    assert(row.length == kLengthByCaller);
    return FromRow(row, length);
}
}  // namespace

ViewerRequest Inquiry() {
    return FromRow(Cmd::InquiryViewer);
}
ViewerRequest ReadCapacity() {
    return FromRow(Cmd::ReadCapacityViewer);
}

ViewerRequest ReadXdata(std::uint32_t addr, std::uint16_t n) {
    ViewerRequest r = FromRow(Cmd::ReadXdataViewer, n);
    PutBe16(&r.cdb[3], static_cast<std::uint16_t>(addr));
    r.cdb[6] = static_cast<std::uint8_t>(addr >> 16);
    PutBe16(&r.cdb[7], n);
    return r;
}

ViewerRequest WriteXdata(std::uint16_t addr, std::uint8_t v, std::uint16_t n) {
    ViewerRequest r = FromRow(Cmd::WriteXdataViewer);
    PutBe16(&r.cdb[3], addr);
    r.cdb[5] = v;
    PutBe16(&r.cdb[7], n);
    return r;
}

ViewerRequest StatusFD02() {
    return FromRow(Cmd::ViewerStatusFD02);
}
ViewerRequest TurnOnISP2() {
    return FromRow(Cmd::TurnOnISP2Viewer);
}
ViewerRequest GetChipID() {
    return FromRow(Cmd::GetChipIDViewer);
}
ViewerRequest PrepareCodeLoad() {
    return FromRow(Cmd::PrepareCodeLoad);
}
ViewerRequest GetPhyInquiry() {
    return FromRow(Cmd::GetPhyInquiryViewer);
}
ViewerRequest StatusF3() {
    return FromRow(Cmd::ViewerStatusF3);
}

ViewerRequest ReadPHYSectors(std::uint32_t addr, std::uint32_t length, std::uint16_t sectorSize) {
    ViewerRequest r = FromRow(Cmd::ReadPHYSectorsViewer, length);
    PutBe32(&r.cdb[2], addr);
    const std::uint32_t count = sectorSize == 0 ? 0 : length / sectorSize;
    PutBe16(&r.cdb[7], static_cast<std::uint16_t>(count));
    return r;
}

}  // namespace viewer

RequestOutcome Send(const ViewerRequest& request, std::uint8_t* buffer, platform::Volume& volume) {
    if (request.out) {
        return IssueCommandOut(request.cdb.data(), request.cdbLength, request.length, request.timeout, buffer,
                               volume);
    }
    return IssueCommandIn(request.cdb.data(), request.cdbLength, request.length, request.timeout, buffer,
                          volume);
}

}  // namespace devcmd
