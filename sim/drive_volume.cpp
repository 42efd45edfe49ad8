#include "sim/drive_volume.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/passthrough_layout.h"

namespace sim {

platform::IoResult SendToDrive(Drive& drive, std::uint8_t unit, platform::RecordKind kind,
                               std::uint8_t* record, std::uint8_t* data, std::uint64_t* modelledNs) {
    namespace pt = platform::pt;
    const std::uint8_t cdbLength = std::min<std::uint8_t>(record[pt::kCdbLength], pt::kCdbMax);
    std::uint32_t length = pt::Get32(record, pt::kDataTransferLength);
    std::uint8_t* buffer = data;
    if (kind == platform::RecordKind::Buffered) {
        buffer = record + pt::kDataArea;
        length = std::min<std::uint32_t>(length, pt::kDataAreaSize);
    } else if (buffer == nullptr && length != 0) {
        return {false, 0, EFAULT};
    }
    Request request;
    request.cdb = std::span<const std::uint8_t>(record + pt::kCdb, cdbLength);
    request.dataIn = record[pt::kDataIn] != 0;
    request.data = std::span<std::uint8_t>(buffer, buffer != nullptr ? length : 0);
    request.unit = unit;
    const Response response = drive.Execute(request);
    if (modelledNs != nullptr) {
        *modelledNs = response.modelledNs;
    }
    if (!response.platformOk) {
        return {false, 0, response.platformError};
    }
    record[pt::kScsiStatus] = response.status;
    const std::size_t senseLength = std::min<std::size_t>(record[pt::kSenseInfoLength], pt::kSenseAreaSize);
    std::memset(record + pt::kSenseArea, 0, senseLength);
    if (response.status != kStatusGood) {
        std::memcpy(record + pt::kSenseArea, response.sense.data(),
                    std::min(senseLength, response.sense.size()));
    }
    const std::uint32_t returned = kind == platform::RecordKind::Buffered
                                       ? static_cast<std::uint32_t>(pt::kDataArea) + response.bytesReturned
                                       : static_cast<std::uint32_t>(pt::kDirectSize);
    return {true, returned, 0};
}

}  // namespace sim
