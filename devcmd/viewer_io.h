#pragma once
// The viewer's two send routines and its requests. They print nothing and return the request's
// outcome (devcmd/request_outcome.h); its reply is the caller's buffer.
#include <array>
#include <cstdint>

#include "devcmd/request_outcome.h"
#include "platform/volume.h"

namespace devcmd {

// Data flowing from the drive, or no data. Below 512 bytes a buffered record is used (the reply
// is copied to `dest` on success only); from 512 a direct record with `dest` as the buffer.
RequestOutcome IssueCommandIn(const std::uint8_t* cdb, std::uint8_t cdbLength, std::uint32_t length,
                              std::uint32_t timeoutSeconds, std::uint8_t* dest, platform::Volume& volume);
// Data flowing to the drive: always a direct record with DataIn 0.
RequestOutcome IssueCommandOut(const std::uint8_t* cdb, std::uint8_t cdbLength, std::uint32_t length,
                               std::uint32_t timeoutSeconds, const std::uint8_t* source,
                               platform::Volume& volume);

// One viewer request: CDB, length, time-out and direction, as the command table gives them.
struct ViewerRequest {
    std::array<std::uint8_t, 16> cdb{};
    std::uint8_t cdbLength = 0;
    std::uint32_t length = 0;
    std::uint32_t timeout = 0;
    bool out = false;
};

namespace viewer {
ViewerRequest Inquiry();                                                        // 180 bytes
ViewerRequest ReadCapacity();                                                   // 8 bytes
ViewerRequest ReadXdata(std::uint32_t addr, std::uint16_t n);                   // ab:ah:al, n bytes
ViewerRequest WriteXdata(std::uint16_t addr, std::uint8_t v, std::uint16_t n);  // 512 bytes sent
ViewerRequest StatusFD02();                                                     // 1 byte
ViewerRequest TurnOnISP2();                                                     // no data
ViewerRequest GetChipID();                                                      // 5 bytes
ViewerRequest PrepareCodeLoad();                                                // no data
ViewerRequest GetPhyInquiry();                                                  // 34 bytes
ViewerRequest StatusF3();                                                       // 1 byte
// Bytes 7-8 carry the sector count (length / sectorSize); the data length is `length`.
ViewerRequest ReadPHYSectors(std::uint32_t addr, std::uint32_t length, std::uint16_t sectorSize);
}  // namespace viewer

// Sends a viewer request with IssueCommandIn or IssueCommandOut by its direction.
RequestOutcome Send(const ViewerRequest& request, std::uint8_t* buffer, platform::Volume& volume);

}  // namespace devcmd
