#pragma once
// What became of one request, judged once for both programs: answered, not answered (the
// platform's error), or answered with CHECK CONDITION and its decoded sense. The reply data of a
// request is reachable only through an answered outcome.
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

#include "platform/volume.h"

namespace devcmd {

inline constexpr std::uint8_t kScsiStatusGood = 0x00;
inline constexpr std::uint8_t kScsiStatusCheckCondition = 0x02;

// Sense keys and additional sense codes the tools look at.
inline constexpr std::uint8_t kSenseKeyNotReady = 0x02;
inline constexpr std::uint8_t kSenseKeyMediumError = 0x03;
inline constexpr std::uint8_t kSenseKeyHardwareError = 0x04;
inline constexpr std::uint8_t kSenseKeyIllegalRequest = 0x05;
inline constexpr std::uint8_t kSenseKeyDataProtect = 0x07;
inline constexpr std::uint8_t kAscWriteProtected = 0x27;

// The three fields of fixed-format sense data.
struct Sense {
    std::uint8_t key = 0;   // low nibble of byte 2
    std::uint8_t asc = 0;   // byte 12
    std::uint8_t ascq = 0;  // byte 13
};

// "DATA PROTECT", "ILLEGAL REQUEST", ...; "sense key 0Eh" style text for a reserved key.
std::string SenseKeyName(std::uint8_t key);
// "WRITE PROTECTED", "MEDIUM NOT PRESENT", ...; "ASC 51h ASCQ 00h" style text for others.
std::string AdditionalSenseName(std::uint8_t asc, std::uint8_t ascq);

// Thrown when code reads the reply of a request that was not answered: a bug, never a drive fault.
class UnansweredReply : public std::logic_error {
  public:
    using std::logic_error::logic_error;
};

class [[nodiscard]] RequestOutcome {
  public:
    enum class Kind : std::uint8_t {
        NotSent,         // refused before sending (a buffer shorter than the transfer)
        NoAnswer,        // the platform call failed
        CheckCondition,  // the drive answered with a status other than GOOD
        Answered,        // platform success and status GOOD
    };

    RequestOutcome() = default;  // not sent
    static RequestOutcome NotSent() { return {}; }

    Kind kind() const { return kind_; }
    bool Answered() const { return kind_ == Kind::Answered; }
    explicit operator bool() const { return Answered(); }
    // The platform call went through, whatever the status (the flag TestUnitReady gives).
    bool Delivered() const { return kind_ == Kind::Answered || kind_ == Kind::CheckCondition; }

    std::uint32_t PlatformError() const { return platformError_; }  // NoAnswer only
    std::uint8_t ScsiStatus() const { return scsiStatus_; }
    // Fixed-format sense came with a CHECK CONDITION.
    bool HasSense() const { return hasSense_; }
    Sense SenseData() const { return sense_; }
    // The drive refuses to write: DATA PROTECT, or the write-protected condition under any key.
    bool IsRefusal() const {
        return hasSense_ && (sense_.key == kSenseKeyDataProtect || sense_.asc == kAscWriteProtected);
    }

    // The reply data (the data area of a buffered record or the caller's buffer of a direct one).
    // Throws UnansweredReply when the request was not answered.
    std::span<const std::uint8_t> Reply() const;
    // The first reply byte: the status byte of the byte rows (TurnOnISP, TurnOnISP2,
    // PHYEraseWithReturn). Throws UnansweredReply when the request was not answered.
    std::uint8_t ReplyByte() const;
    // Answered and its first reply byte is `value`.
    bool ReplyByteIs(std::uint8_t value) const { return Answered() && !reply_.empty() && reply_[0] == value; }

    // One line for traces and debug output: "answered", "no answer (error 31)",
    // "CHECK CONDITION: DATA PROTECT, WRITE PROTECTED (ASC 27h ASCQ 00h)".
    std::string Describe() const;

    friend RequestOutcome JudgeRequest(const platform::IoResult& io, const std::uint8_t* record,
                                       std::span<const std::uint8_t> reply);

  private:
    Kind kind_ = Kind::NotSent;
    std::uint32_t platformError_ = 0;
    std::uint8_t scsiStatus_ = 0;
    bool hasSense_ = false;
    Sense sense_{};
    std::span<const std::uint8_t> reply_{};
};

// The one judgement of a sent request, from the platform's result and the record's status and
// sense area (buffered or direct: both keep them at the same offsets). `reply` is where the
// reply data lies; it stays valid until the next request on that record or buffer.
RequestOutcome JudgeRequest(const platform::IoResult& io, const std::uint8_t* record,
                            std::span<const std::uint8_t> reply);

// Decodes fixed-format sense bytes (response code 70h or 71h); false for any other format.
bool DecodeFixedSense(std::span<const std::uint8_t> senseBytes, Sense& sense);

// Goes on after a request whose outcome is not needed: the caller's reason says why, and nothing
// later reads that request's reply.
inline void ContinueRegardless(const RequestOutcome& /*outcome*/, const char* /*why*/) {}

}  // namespace devcmd
