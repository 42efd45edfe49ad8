// Controller memory: XDATA in banks (bank 1 is the NOR read window), code RAM and its load
// rules, the code memory (ROM), the second memory space and the ISP mode switches.
#include <algorithm>
#include <array>
#include <cstring>

#include "sim/controller.h"
#include "sim/xdata_map.h"

namespace sim {

namespace {

constexpr std::uint32_t kPage = 512;

bool Overlaps(std::uint32_t start, std::uint32_t count, std::uint32_t areaStart, std::uint32_t areaSize) {
    return start < areaStart + areaSize && areaStart < start + count;
}

}  // namespace

Response Controller::Inquiry(const Request& r) {
    std::array<std::uint8_t, 255> data{};
    std::memcpy(data.data(), mem_.inquiry, sizeof mem_.inquiry);
    const std::size_t allocation = r.cdb.size() > 4 ? r.cdb[4] : 0;
    return Response::Good(Reply(r, std::span(data).first(allocation)));
}

Response Controller::ReadXdata(const Request& r) {
    const auto& c = r.cdb;
    // ab:ah:al; the viewer's form carries 0xFF in byte 5 and a byte count in bytes 7-8, the
    // console's a count of 512-byte pages in byte 8.
    const std::uint32_t address = static_cast<std::uint32_t>(c.size() > 6 ? c[6] : 0) << 16 | CdbBe16(c, 3);
    const std::uint32_t requested =
        (c.size() > 5 && c[5] == 0xFF) ? CdbBe16(c, 7) : kPage * (c.size() > 8 ? c[8] : 0);
    const std::uint32_t n = std::min<std::uint32_t>(requested, static_cast<std::uint32_t>(r.data.size()));
    if (address + n > xdata::kNorWindow + kNorSize) {
        return Response::Check(SenseKey::IllegalRequest, kAscLbaOutOfRange);
    }
    const std::uint32_t inBank0 = address < xdata::kBankSize ? std::min(n, xdata::kBankSize - address) : 0;
    std::memcpy(r.data.data(), mem_.xdata + address, inBank0);
    for (std::uint32_t i = inBank0; i < n; ++i) {
        r.data[i] = NorByte(address + i - xdata::kNorWindow);
    }
    return Response::Good(n);
}

Response Controller::WriteXdata(const Request& r, std::uint16_t address, std::uint32_t count) {
    if (count > kPage || count > r.data.size() || address + count > xdata::kBankSize) {
        return Response::Check(SenseKey::IllegalRequest, kAscInvalidFieldInCdb);
    }
    if (mem_.ispMode == 0 && Overlaps(address, count, xdata::kCodeRam, xdata::kCodeRamSize)) {
        // Code RAM belongs to the running firmware until ISP mode or a code load is prepared.
        return Response::Check(SenseKey::IllegalRequest, kAscCommandSequenceError);
    }
    std::memcpy(mem_.xdata + address, r.data.data(), count);
    AfterWrite(address, count);
    return Response::Good();
}

void Controller::AfterWrite(std::uint16_t address, std::uint32_t count) {
    if (address == xdata::kLoginChallenge && count == kPage) {
        OnChallengeWritten();
    }
}

Response Controller::ReadSpace2(const Request& r) {
    // The second memory space: the controller's internal RAM (256 bytes, mirrored).
    std::array<std::uint8_t, 256> idata{};
    idata[0] = mem_.xdata[xdata::kModelByte];
    idata[1] = static_cast<std::uint8_t>(Generation(config_.model));
    idata[2] = mem_.ispMode;
    idata[3] = mem_.loggedIn;
    idata[4] = mem_.writeProtect;
    idata[5] = mem_.hideAutoRun;
    const std::uint32_t start = CdbBe16(r.cdb, 3);
    const std::uint32_t n = std::min<std::uint32_t>(kPage, static_cast<std::uint32_t>(r.data.size()));
    for (std::uint32_t i = 0; i < n; ++i) {
        r.data[i] = idata[(start + i) & 0xFF];
    }
    return Response::Good(n);
}

Response Controller::ReadCodeMemory(const Request& r) {
    const std::uint32_t start = CdbBe16(r.cdb, 3);
    const std::uint32_t n = std::min<std::uint32_t>(kPage, static_cast<std::uint32_t>(r.data.size()));
    for (std::uint32_t i = 0; i < n; ++i) {
        r.data[i] = CodeMemoryByte((start + i) & 0xFFFF);
    }
    return Response::Good(n);
}

Response Controller::IspControl(const Request& r) {
    const std::uint8_t f = r.cdb.size() > 2 ? r.cdb[2] : 0;
    const std::uint8_t p = r.cdb.size() > 3 ? r.cdb[3] : 0;
    if (f == 0x01 && p == 0x00) {  // TurnOffISP: the firmware stops and code RAM may be loaded
        mem_.ispMode = 1;
        return Response::Good();
    }
    if (f == 0x02 && p == 0x10) {  // back to the internal ROM; the mode stays
        *X(xdata::kRomMode) = static_cast<std::uint8_t>(*X(xdata::kRomMode) & ~xdata::kExternalRomBit);
        return Response::Good();
    }
    if (f == 0x03 && p == 0x10) {  // firmware reset
        Restart();
        return Response::Good();
    }
    return Response::Check(SenseKey::IllegalRequest, kAscInvalidFieldInCdb);
}

bool Controller::LoadedSection(SectionInfo& out) const {
    auto info =
        RecognizeSection(std::span<const std::uint8_t>(mem_.xdata + xdata::kCodeRam, xdata::kCodeRamSize));
    if (!info) {
        return false;
    }
    // The NOR service program serves every flash; check and restart code are built per flash.
    const bool forThisFlash =
        std::find(acceptedImages_.begin(), acceptedImages_.end(), info->imageName) != acceptedImages_.end();
    if (info->kind != SectionKind::NorService && !forThisFlash) {
        return false;
    }
    out = *info;
    return true;
}

bool Controller::LoadedCodeFor(SectionKind a, SectionKind b) const {
    SectionInfo info;
    return LoadedSection(info) && (info.kind == a || info.kind == b);
}

Response Controller::TurnOnIsp2(const Request& r) {
    // The restart runs the code in code RAM: it must be restart code built for this flash.
    std::uint8_t result = 0;
    Response response;
    if (LoadedCodeFor(SectionKind::Boot, SectionKind::Boot)) {
        Restart();
    } else {
        result = 1;
        response = Response::Check(SenseKey::IllegalRequest, kAscInvalidFieldInParameters);
    }
    response.bytesReturned = Reply(r, std::span(&result, 1));
    return response;
}

}  // namespace sim
