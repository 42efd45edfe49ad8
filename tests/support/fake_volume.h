#pragma once
// A volume that records every request and answers from a script, or passes it on to a drive
// behind it (the bench's drive in this process): for unit tests of anything that sends requests.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <span>
#include <vector>

#include "platform/passthrough_layout.h"
#include "platform/volume.h"

namespace testsupport {

struct SentRequest {
    platform::RecordKind kind;
    std::vector<std::uint8_t> record;  // the record as it was handed over
    std::vector<std::uint8_t> cdb;     // the first CdbLength bytes
    std::uint32_t length = 0;
    std::uint32_t timeout = 0;
    std::uint8_t senseLength = 0;
    bool dataIn = false;
    std::vector<std::uint8_t> dataOut;  // what was sent to the drive (direct, DataIn 0)
};

struct Reply {
    static Reply PassOn() {
        Reply r;
        r.passOn = true;
        return r;
    }

    bool ok = true;
    std::uint32_t lastError = 0;
    std::uint8_t scsiStatus = 0;
    std::vector<std::uint8_t> sense;
    std::vector<std::uint8_t> data;  // copied into the data area or the caller's buffer
    bool passOn = false;             // let the drive behind answer (no drive: "ok, no data")
};

class FakeVolume : public platform::Volume {
  public:
    std::vector<SentRequest> sent;
    std::deque<Reply> replies;                           // used in order; empty means "ok, no data"
    std::function<Reply(const SentRequest&)> responder;  // used when set and no scripted reply is left
    platform::Volume* drive = nullptr;                   // answers what neither of them answers
    // Changes what the drive behind returned for a request that reads (a read that comes back wrong).
    std::function<void(const SentRequest&, std::span<std::uint8_t> data)> alterReply;

    platform::IoResult Send(platform::RecordKind kind, std::uint8_t* record, std::uint8_t* data) override {
        namespace pt = platform::pt;
        SentRequest req;
        req.kind = kind;
        const std::size_t size = kind == platform::RecordKind::Buffered ? pt::kBufferedSize : pt::kDirectSize;
        req.record.assign(record, record + size);
        req.cdb.assign(record + pt::kCdb, record + pt::kCdb + record[pt::kCdbLength]);
        req.length = pt::Get32(record, pt::kDataTransferLength);
        req.timeout = pt::Get32(record, pt::kTimeOutValue);
        req.senseLength = record[pt::kSenseInfoLength];
        req.dataIn = record[pt::kDataIn] != 0;
        std::uint8_t* buffer = kind == platform::RecordKind::Buffered ? record + pt::kDataArea : data;
        if (!req.dataIn && buffer != nullptr) {
            req.dataOut.assign(buffer, buffer + req.length);
        }
        sent.push_back(req);

        Reply reply = Reply::PassOn();
        if (!replies.empty()) {
            reply = replies.front();
            replies.pop_front();
        } else if (responder) {
            reply = responder(req);
        }
        if (reply.passOn && drive != nullptr) {
            const platform::IoResult io = drive->Send(kind, record, data);
            if (io.ok && req.dataIn && buffer != nullptr && alterReply) {
                alterReply(req, std::span<std::uint8_t>(buffer, req.length));
            }
            return io;
        }
        if (!reply.ok) {
            return {false, 0, reply.lastError};
        }
        record[pt::kScsiStatus] = reply.scsiStatus;
        if (!reply.sense.empty()) {
            std::memcpy(record + pt::kSenseArea, reply.sense.data(),
                        std::min<std::size_t>(reply.sense.size(), 32));
        }
        if (req.dataIn && buffer != nullptr && !reply.data.empty()) {
            std::memcpy(buffer, reply.data.data(), std::min<std::size_t>(reply.data.size(), req.length));
        }
        return {true, static_cast<std::uint32_t>(size), 0};
    }
};

}  // namespace testsupport
