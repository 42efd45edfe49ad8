// The controller's other services: readiness and the logical disk, the login exchange, the loop
// transfer test, the card reader, the NOR flash, and the status requests.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "devcmd/byte_order.h"
#include "sim/controller.h"
#include "sim/login_check.h"
#include "sim/xdata_map.h"

namespace sim {

namespace {

constexpr std::uint32_t kLogicalSector = 512;
constexpr std::array<std::uint8_t, 4> kNorId = {0x7F, 0x7F, 0x1F, 0xA8};

}  // namespace

MappedRegion* Controller::CardForUnit(std::uint8_t unit) const {
    const std::size_t slot = static_cast<std::size_t>(unit - config_.diskUnits);
    return slot < cards_.size() ? cards_[slot] : nullptr;
}

Response Controller::TestUnitReady() {
    if (media_.notReadyLeft > 0) {
        // The console tool looks only at the platform's success flag.
        --media_.notReadyLeft;
        return Response::PlatformFailure(EBUSY);
    }
    return Response::Good();
}

Response Controller::ReadCapacity(const Request& r) {
    std::uint64_t sectors = DiskSectors();
    if (IsCardUnit(r.unit)) {
        const MappedRegion* card = CardForUnit(r.unit);
        if (card == nullptr) {
            return Response::Check(SenseKey::NotReady, kAscMediumNotPresent);
        }
        sectors = card->Size() / kLogicalSector;
    }
    std::array<std::uint8_t, 8> reply{};
    devcmd::PutBe32(&reply[0], static_cast<std::uint32_t>(std::min<std::uint64_t>(sectors - 1, 0xFFFFFFFFu)));
    devcmd::PutBe32(&reply[4], kLogicalSector);
    return Response::Good(Reply(r, reply));
}

Response Controller::ReadLogical(const Request& r) {
    MappedRegion* region = IsCardUnit(r.unit) ? CardForUnit(r.unit) : disk_;
    if (region == nullptr) {
        return Response::Check(SenseKey::NotReady, kAscMediumNotPresent);
    }
    const std::uint64_t lba = CdbBe32(r.cdb, 2);
    const std::uint64_t count = CdbBe16(r.cdb, 7);
    if ((lba + count) * kLogicalSector > region->Size()) {
        return Response::Check(SenseKey::IllegalRequest, kAscLbaOutOfRange);
    }
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>(count * kLogicalSector, r.data.size()));
    std::memcpy(r.data.data(), region->Bytes().data() + lba * kLogicalSector, n);
    ChargeLogicalTransfer(n, false);
    return Response::Good(static_cast<std::uint32_t>(n));
}

Response Controller::VendorWriteTest(const Request& r) {
    const auto& c = r.cdb;
    const std::array<std::uint8_t, 2> key = {c.size() > 1 ? c[1] : std::uint8_t{0},
                                             c.size() > 9 ? c[9] : std::uint8_t{0}};
    if (key != config_.keys.writeKeyMaker07 && key != std::array<std::uint8_t, 2>{0, 0}) {
        return Response::Check(SenseKey::DataProtect, kAscWriteProtected);
    }
    if (mem_.writeProtect != 0) {
        return Response::Check(SenseKey::DataProtect, kAscWriteProtected);
    }
    const std::uint64_t lba = CdbBe32(c, 2);
    const std::uint64_t count = c.size() > 8 ? c[8] : 0;
    if ((lba + count) * kLogicalSector > disk_->Size()) {
        return Response::Check(SenseKey::IllegalRequest, kAscLbaOutOfRange);
    }
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>(count * kLogicalSector, r.data.size()));
    std::memcpy(disk_->Bytes().data() + lba * kLogicalSector, r.data.data(), n);
    ChargeLogicalTransfer(n, true);
    return Response::Good();
}

void Controller::OnChallengeWritten() {
    // The challenge's last byte checks the other 511 with the drive's addend; a challenge from a
    // program with another addend is remembered as refused.
    const std::span<const std::uint8_t, kChallengeAreaSize> area(X(xdata::kLoginChallenge),
                                                                 kChallengeAreaSize);
    mem_.challengeValid = ChallengeCheckByteValid(area, config_.keys) ? kChallengeGood : kChallengeRefused;
    mem_.codeIndexSeed = static_cast<std::uint8_t>(mem_.codeIndexSeed * 5 + 0x3B);
    *X(xdata::kLoginChallenge + xdata::kLoginCodeIndexOffset) = mem_.codeIndexSeed;
}

std::array<std::uint8_t, 22> Controller::ExpectedLoginResponse() const {
    // The firmware's own answer, from the drive's keys.
    const std::uint8_t* challenge = &mem_.xdata[xdata::kLoginChallenge];
    const std::uint8_t index = mem_.xdata[xdata::kLoginChallenge + xdata::kLoginCodeIndexOffset];
    return ExpectedLoginAnswer(
        std::span<const std::uint8_t, kLoginChallengeSize>(challenge, kLoginChallengeSize), index,
        config_.keys);
}

Response Controller::Login(const Request& r) {
    const std::uint8_t mode = r.cdb.size() > 7 ? r.cdb[7] : 0;
    switch (mode) {
        case 0:
            mem_.loggedIn = 0;
            return Response::Good();
        case 1: {
            if (mem_.challengeValid == kChallengeNone) {
                mem_.loggedIn = 1;  // a plain login without the code exchange
                return Response::Good();
            }
            const auto expected = ExpectedLoginResponse();
            const bool match = mem_.challengeValid == kChallengeGood &&
                               std::equal(expected.begin(), expected.end(), X(xdata::kLoginResponse));
            std::memcpy(X(xdata::kLoginDecoded), expected.data(), expected.size());
            *X(xdata::kLoginDecoded + xdata::kLoginOutcomeOffset) = match ? 0 : 1;
            mem_.loggedIn = match ? 1 : 0;
            mem_.challengeValid = kChallengeNone;
            return Response::Good();
        }
        case 2: {
            // EncryptFW: the firmware key material derived from the current challenge.
            const auto expected = ExpectedLoginResponse();
            for (std::uint32_t i = 0; i < 256; ++i) {
                *X(xdata::kLoginEncryptFw + i) =
                    static_cast<std::uint8_t>(expected[i % expected.size()] ^ config_.keys.loginTable[i]);
            }
            return Response::Good();
        }
        default:
            return Response::Check(SenseKey::IllegalRequest, kAscInvalidFieldInCdb);
    }
}

Response Controller::Ltt(const Request& r) {
    // Every loop-transfer command counts; the reply is the transfer pattern of its code.
    const std::uint8_t code = r.cdb.size() > 1 ? r.cdb[1] : 0;
    PutX16(xdata::kLttCounter, static_cast<std::uint16_t>(GetX16(xdata::kLttCounter) + 1));
    for (std::size_t i = 0; i < r.data.size(); ++i) {
        r.data[i] = static_cast<std::uint8_t>(i + code);
    }
    return Response::Good(static_cast<std::uint32_t>(r.data.size()));
}

Response Controller::SdTransfer(const Request& r) {
    const auto& c = r.cdb;
    const bool write = c.size() > 1 && c[1] == 0x02;
    if (c.size() < 10 || (c[1] != 0x01 && c[1] != 0x02)) {
        return Response::Check(SenseKey::IllegalRequest, kAscInvalidFieldInCdb);
    }
    const std::size_t slot = c[9] >= 1 ? c[9] - 1u : cards_.size();
    MappedRegion* card = slot < cards_.size() ? cards_[slot] : nullptr;
    if (card == nullptr) {
        return Response::Check(SenseKey::NotReady, kAscMediumNotPresent);
    }
    const std::uint64_t lba = CdbBe32(c, 2);
    const std::uint64_t count = c[8];
    if ((lba + count) * kLogicalSector > card->Size()) {
        return Response::Check(SenseKey::IllegalRequest, kAscLbaOutOfRange);
    }
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>(count * kLogicalSector, r.data.size()));
    std::uint8_t* at = card->Bytes().data() + lba * kLogicalSector;
    if (write) {
        std::memcpy(at, r.data.data(), n);
        return Response::Good();
    }
    std::memcpy(r.data.data(), at, n);
    return Response::Good(static_cast<std::uint32_t>(n));
}

Response Controller::Nor(const Request& r) {
    // The NOR commands are served by the NOR service program in code RAM.
    SectionInfo loaded;
    if (!LoadedSection(loaded) || loaded.kind != SectionKind::NorService) {
        return Response::Check(SenseKey::IllegalRequest, kAscCommandSequenceError);
    }
    const std::uint8_t op = r.cdb.size() > 2 ? r.cdb[2] : 0;
    if (op == 0x00) {
        std::array<std::uint8_t, 4> id{0xFF, 0xFF, 0xFF, 0xFF};
        if (nor_ != nullptr) {
            id = kNorId;
        }
        return Response::Good(Reply(r, id));
    }
    if (nor_ == nullptr) {
        return Response::Check(SenseKey::HardwareError, kAscWriteError);
    }
    if (op == 0x01) {
        nor_->Zero(0, kNorSize);
        return Response::Good();
    }
    if (op == 0x02) {
        const std::uint32_t address = CdbBe16(r.cdb, 3);
        const std::uint32_t n =
            std::min<std::uint32_t>({512u, static_cast<std::uint32_t>(r.data.size()), kNorSize - address});
        std::uint8_t* stored = nor_->Bytes().data() + address;
        for (std::uint32_t i = 0; i < n; ++i) {
            stored[i] |= static_cast<std::uint8_t>(~r.data[i]);
        }
        return Response::Good();
    }
    return Response::Check(SenseKey::IllegalRequest, kAscInvalidFieldInCdb);
}

Response Controller::PortStatus(const Request& r) {
    std::array<std::uint8_t, 34> reply{};
    reply[0] = 0xFF;                                                 // P3: no line driven low
    reply[1] = 0xFF;                                                 // P0
    reply[2] = static_cast<std::uint8_t>(0xF0 | config_.diskUnits);  // P1
    reply[3] = mem_.hideAutoRun != 0 ? 0xFE : 0xFF;                  // P2
    reply[4] = mem_.ispMode;
    return Response::Good(Reply(r, reply));
}

Response Controller::ReportStatus(const Request& r) {
    const auto status =
        static_cast<std::uint8_t>((mem_.loggedIn != 0 ? 0x01 : 0) | (mem_.writeProtect != 0 ? 0x02 : 0) |
                                  (mem_.ispMode != 0 ? 0x80 : 0));
    return Response::Good(Reply(r, std::span(&status, 1)));
}

}  // namespace sim
