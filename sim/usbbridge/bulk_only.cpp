#include "sim/usbbridge/bulk_only.h"

#include <algorithm>

namespace sim::usbbridge {

namespace {

std::uint32_t Le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void PutLe32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

}  // namespace

bool BulkOnly::Out(std::span<const std::uint8_t> bytes) {
    if (haltOut_ || phase_ == Phase::NeedsReset) {
        return false;
    }
    if (phase_ == Phase::DataOut) {
        const std::size_t take = std::min<std::size_t>(bytes.size(), expected_ - data_.size());
        data_.insert(data_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(take));
        // A short packet ends the host's data stage early.
        if (data_.size() == expected_ || bytes.size() % kMaxPacket != 0) {
            Run(false);
        }
        return true;
    }
    if (phase_ != Phase::Command) {
        // The host sends while the device owes data or status: stall the pipe it used.
        haltOut_ = true;
        return false;
    }
    const std::uint8_t* c = bytes.data();
    const bool valid = bytes.size() == kCbwSize && Le32(c) == kCbwSignature;
    const std::uint8_t cdbLength = valid ? c[14] : 0;
    if (!valid || (c[12] & 0x7F) != 0 || (c[13] & 0xF0) != 0 || c[13] > maxLun_ || cdbLength == 0 ||
        cdbLength > 16) {
        Halt();
        return false;
    }
    tag_ = Le32(c + 4);
    expected_ = Le32(c + 8);
    lun_ = c[13];
    cdb_.assign(c + 15, c + 15 + cdbLength);
    const bool dataIn = (c[12] & 0x80) != 0;
    data_.clear();
    sent_ = 0;
    if (expected_ != 0 && !dataIn) {
        data_.reserve(expected_);
        phase_ = Phase::DataOut;
        return true;
    }
    Run(dataIn);
    return true;
}

void BulkOnly::Run(bool dataIn) {
    Request request;
    request.cdb = cdb_;
    request.dataIn = dataIn || expected_ == 0;
    request.unit = lun_;
    if (dataIn) {
        data_.assign(expected_, 0);
    }
    request.data = data_;
    const Response response = target_(request);
    platformError_ = response.platformOk ? 0 : response.platformError;
    const bool ok = response.Ok();
    status_ = ok ? kCswPassed : kCswFailed;
    if (!dataIn) {
        residue_ = ok ? 0 : expected_;
        data_.clear();
        phase_ = Phase::Status;
        return;
    }
    const std::uint32_t returned = ok ? std::min(response.bytesReturned, expected_) : 0;
    data_.resize(returned);
    residue_ = expected_ - returned;
    if (returned == 0 && expected_ != 0) {
        // Nothing to send of what the host expects: the halted pipe ends its data stage.
        haltIn_ = true;
        phase_ = Phase::Status;
        return;
    }
    phase_ = returned == 0 ? Phase::Status : Phase::DataIn;
}

InTransfer BulkOnly::In(std::size_t length) {
    InTransfer t;
    if (haltIn_ || phase_ == Phase::NeedsReset) {
        t.stalled = true;
        return t;
    }
    if (phase_ == Phase::DataIn) {
        const std::size_t n = std::min(length, data_.size() - sent_);
        t.data.assign(data_.begin() + static_cast<std::ptrdiff_t>(sent_),
                      data_.begin() + static_cast<std::ptrdiff_t>(sent_ + n));
        sent_ += n;
        // A short transfer ends the data stage as well as the last byte does.
        if (sent_ == data_.size() || n < length) {
            phase_ = Phase::Status;
        }
        return t;
    }
    if (phase_ != Phase::Status) {
        haltIn_ = true;
        t.stalled = true;
        return t;
    }
    t.data.resize(kCswSize);
    PutLe32(&t.data[0], kCswSignature);
    PutLe32(&t.data[4], tag_);
    PutLe32(&t.data[8], residue_);
    t.data[12] = status_;
    phase_ = Phase::Command;
    return t;
}

void BulkOnly::Reset() {
    phase_ = Phase::Command;
    data_.clear();
    sent_ = 0;
}

void BulkOnly::ClearHalt(bool inPipe) {
    (inPipe ? haltIn_ : haltOut_) = false;
}

}  // namespace sim::usbbridge
