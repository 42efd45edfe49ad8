#pragma once
// One request as the simulated controller receives it and the answer it gives: the SCSI status
// with fixed-format sense data, or a failure of the platform call itself (a drive that is not
// ready or has gone away).
#include <array>
#include <cstdint>
#include <span>

namespace sim {

inline constexpr std::uint8_t kStatusGood = 0x00;
inline constexpr std::uint8_t kStatusCheckCondition = 0x02;

// Sense keys and additional sense codes the controller reports.
enum class SenseKey : std::uint8_t {
    NotReady = 0x02,
    MediumError = 0x03,
    HardwareError = 0x04,
    IllegalRequest = 0x05,
    DataProtect = 0x07,
    AbortedCommand = 0x0B,
};
inline constexpr std::uint8_t kAscInvalidOpcode = 0x20;
inline constexpr std::uint8_t kAscLbaOutOfRange = 0x21;
inline constexpr std::uint8_t kAscInvalidFieldInCdb = 0x24;
inline constexpr std::uint8_t kAscInvalidFieldInParameters = 0x26;
inline constexpr std::uint8_t kAscWriteProtected = 0x27;
inline constexpr std::uint8_t kAscCommandSequenceError = 0x2C;
inline constexpr std::uint8_t kAscMediumNotPresent = 0x3A;
inline constexpr std::uint8_t kAscWriteError = 0x0C;
inline constexpr std::uint8_t kAscUnrecoveredReadError = 0x11;
inline constexpr std::uint8_t kAscEraseFailure = 0x51;

struct Request {
    std::span<const std::uint8_t> cdb;  // CdbLength bytes
    bool dataIn = true;                 // data flows from the drive
    std::span<std::uint8_t> data;       // DataTransferLength bytes (in or out)
    std::uint8_t unit = 0;              // the logical unit of the volume the request came through
};

struct Response {
    bool platformOk = true;           // false: the platform call itself failed
    std::uint32_t platformError = 0;  // its error code
    std::uint8_t status = kStatusGood;
    std::array<std::uint8_t, 18> sense{};  // fixed-format sense data when status is CHECK CONDITION
    std::uint32_t bytesReturned = 0;
    std::uint64_t modelledNs = 0;  // the time model's cost of the request (set by the drive)

    static Response Good(std::uint32_t bytes = 0) {
        Response r;
        r.bytesReturned = bytes;
        return r;
    }
    static Response Check(SenseKey key, std::uint8_t asc, std::uint8_t ascq = 0) {
        Response r;
        r.status = kStatusCheckCondition;
        r.sense[0] = 0x70;
        r.sense[2] = static_cast<std::uint8_t>(key);
        r.sense[7] = 10;
        r.sense[12] = asc;
        r.sense[13] = ascq;
        return r;
    }
    static Response PlatformFailure(std::uint32_t error) {
        Response r;
        r.platformOk = false;
        r.platformError = error;
        return r;
    }
    bool Ok() const { return platformOk && status == kStatusGood; }
};

}  // namespace sim
