#pragma once
// The controller's volatile memory (lost when the drive is unplugged) and the drive's lasting
// record of injected faults (kept until cleared). Both are plain data so that a bench keeps
// them in mapped files that every process working on the drive shares.
#include <cstdint>

namespace sim {

inline constexpr std::uint32_t kStateMagic = 0x52544646;  // "RTFF"
inline constexpr std::uint32_t kStateVersion = 1;

// What waits at XDATA 0x8E00 for the next Login(1): nothing (a plain login), a challenge with a
// good check byte, or one with a bad check byte (the login fails).
inline constexpr std::uint8_t kChallengeNone = 0;
inline constexpr std::uint8_t kChallengeGood = 1;
inline constexpr std::uint8_t kChallengeRefused = 2;

struct ControllerMemory {
    std::uint32_t magic;
    std::uint32_t version;
    std::uint8_t poweredUp;  // 0: a cold start runs before the next request
    std::uint8_t ispMode;    // code RAM writable (after TurnOffISP or PrepareCodeLoad)
    std::uint8_t loggedIn;
    std::uint8_t challengeValid;  // kChallengeNone, kChallengeGood or kChallengeRefused
    std::uint8_t writeProtect;
    std::uint8_t hideAutoRun;
    std::uint8_t codeIndexSeed;
    std::uint8_t reserved0;
    std::uint32_t requests;       // requests answered since power-up
    std::uint8_t inquiry[64];     // INQUIRY data bytes 0-63
    std::uint8_t xdata[0x10000];  // bank 0
};

enum class FaultKind : std::uint8_t {
    None = 0,
    PlatformFailure,  // the Nth request named `command` ("*": of any name) fails at the platform
    CheckCondition,   // the Nth request named `command` ("*": of any name) ends with CHECK CONDITION
    EraseFailure,     // erasing `block` fails (a grown bad block)
    ProgramFailure,   // programming any sector of `block` fails
    BitFlip,          // reading sector `address` returns byte `offset` XOR `mask`
    RequestLimit,     // the program that sends more than `nth` requests is stopped
    Hang,             // the Nth request named `command` ("*": of any name) is never answered
};

struct FaultRule {
    FaultKind kind;
    std::uint8_t fired;
    std::uint8_t sense[3];  // key, ASC, ASCQ
    std::uint8_t mask;
    char command[26];
    std::uint32_t nth;
    std::uint32_t seen;
    std::uint32_t errorCode;
    std::uint32_t block;
    std::uint32_t address;  // BitFlip: the sector; a fired request rule: the request it answered
    std::uint32_t offset;
};

inline constexpr int kMaxFaults = 32;

struct MediaRecord {
    std::uint32_t magic;
    std::uint32_t version;
    std::uint32_t notReadyLeft;  // TEST UNIT READY answers "not ready" this many more times
    std::uint32_t removeAfter;   // 0: never; else the drive drops off after this many more requests
    std::uint8_t removed;        // the drive has dropped off
    std::uint8_t reserved[3];
    std::uint32_t faultCount;
    FaultRule faults[kMaxFaults];
    // The time model's count: what the requests answered so far would have taken on a real drive.
    std::uint64_t modelledNs;
    std::uint64_t timedRequests;
};

}  // namespace sim
