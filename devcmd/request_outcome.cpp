#include "devcmd/request_outcome.h"

#include <algorithm>
#include <cstdio>

#include "platform/passthrough_layout.h"

namespace devcmd {

namespace pt = platform::pt;

namespace {

constexpr std::uint8_t kFixedCurrent = 0x70;
constexpr std::uint8_t kFixedDeferred = 0x71;
constexpr std::size_t kFixedSenseMinimum = 14;  // through the ASCQ byte

struct AdditionalSense {
    std::uint8_t asc;
    std::uint8_t ascq;
    const char* name;
};

constexpr AdditionalSense kAdditionalSenses[] = {
    {0x00, 0x00, "NO ADDITIONAL SENSE INFORMATION"},
    {0x04, 0x00, "LOGICAL UNIT NOT READY, CAUSE NOT REPORTABLE"},
    {0x04, 0x01, "LOGICAL UNIT IS IN PROCESS OF BECOMING READY"},
    {0x0C, 0x00, "WRITE ERROR"},
    {0x11, 0x00, "UNRECOVERED READ ERROR"},
    {0x20, 0x00, "INVALID COMMAND OPERATION CODE"},
    {0x21, 0x00, "LOGICAL BLOCK ADDRESS OUT OF RANGE"},
    {0x24, 0x00, "INVALID FIELD IN CDB"},
    {0x25, 0x00, "LOGICAL UNIT NOT SUPPORTED"},
    {0x26, 0x00, "INVALID FIELD IN PARAMETER LIST"},
    {0x27, 0x00, "WRITE PROTECTED"},
    {0x28, 0x00, "NOT READY TO READY CHANGE, MEDIUM MAY HAVE CHANGED"},
    {0x29, 0x00, "POWER ON, RESET, OR BUS DEVICE RESET OCCURRED"},
    {0x2C, 0x00, "COMMAND SEQUENCE ERROR"},
    {0x3A, 0x00, "MEDIUM NOT PRESENT"},
    {0x51, 0x00, "ERASE FAILURE"},
};

std::string Hex(const char* format, unsigned a, unsigned b = 0) {
    char text[48];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

}  // namespace

std::string SenseKeyName(std::uint8_t key) {
    static const char* const kNames[] = {
        "NO SENSE",        "RECOVERED ERROR", "NOT READY",    "MEDIUM ERROR",    "HARDWARE ERROR",
        "ILLEGAL REQUEST", "UNIT ATTENTION",  "DATA PROTECT", "BLANK CHECK",     "VENDOR SPECIFIC",
        "COPY ABORTED",    "ABORTED COMMAND", nullptr,        "VOLUME OVERFLOW", "MISCOMPARE",
    };
    if (key < std::size(kNames) && kNames[key] != nullptr) {
        return kNames[key];
    }
    return Hex("sense key %02Xh", key);
}

std::string AdditionalSenseName(std::uint8_t asc, std::uint8_t ascq) {
    for (const AdditionalSense& s : kAdditionalSenses) {
        if (s.asc == asc && s.ascq == ascq) {
            return s.name;
        }
    }
    return Hex("ASC %02Xh ASCQ %02Xh", asc, ascq);
}

bool DecodeFixedSense(std::span<const std::uint8_t> senseBytes, Sense& sense) {
    if (senseBytes.size() < kFixedSenseMinimum) {
        return false;
    }
    const std::uint8_t code = senseBytes[0] & 0x7F;
    if (code != kFixedCurrent && code != kFixedDeferred) {
        return false;
    }
    sense.key = senseBytes[2] & 0x0F;
    sense.asc = senseBytes[12];
    sense.ascq = senseBytes[13];
    return true;
}

RequestOutcome JudgeRequest(const platform::IoResult& io, const std::uint8_t* record,
                            std::span<const std::uint8_t> reply) {
    RequestOutcome o;
    if (!io.ok) {
        o.kind_ = RequestOutcome::Kind::NoAnswer;
        o.platformError_ = io.lastError;
        return o;
    }
    o.scsiStatus_ = record[pt::kScsiStatus];
    if (o.scsiStatus_ != kScsiStatusGood) {
        o.kind_ = RequestOutcome::Kind::CheckCondition;
        if (o.scsiStatus_ == kScsiStatusCheckCondition) {
            const std::size_t length =
                std::min<std::size_t>(record[pt::kSenseInfoLength], pt::kSenseAreaSize);
            o.hasSense_ = DecodeFixedSense({record + pt::kSenseArea, length}, o.sense_);
        }
        return o;
    }
    o.kind_ = RequestOutcome::Kind::Answered;
    o.reply_ = reply;
    return o;
}

std::span<const std::uint8_t> RequestOutcome::Reply() const {
    if (!Answered()) {
        throw UnansweredReply("reply of a request that was not answered: " + Describe());
    }
    return reply_;
}

std::uint8_t RequestOutcome::ReplyByte() const {
    const std::span<const std::uint8_t> reply = Reply();
    if (reply.empty()) {
        throw UnansweredReply("reply byte of a request without reply data");
    }
    return reply[0];
}

std::string RequestOutcome::Describe() const {
    switch (kind_) {
        case Kind::NotSent:
            return "not sent";
        case Kind::NoAnswer:
            return Hex("no answer (error %u)", platformError_);
        case Kind::CheckCondition:
            if (!hasSense_) {
                return Hex("SCSI status %02Xh without sense", scsiStatus_);
            }
            return "CHECK CONDITION: " + SenseKeyName(sense_.key) + ", " +
                   AdditionalSenseName(sense_.asc, sense_.ascq) +
                   Hex(" (ASC %02Xh ASCQ %02Xh)", sense_.asc, sense_.ascq);
        case Kind::Answered:
            break;
    }
    return "answered";
}

}  // namespace devcmd
