// The settings read of a probe: flash parameters, the information block search and decode,
// the production record and the controller registers the probe touches.
#include <algorithm>
#include <array>
#include <vector>

#include "devcmd/byte_order.h"
#include "devcmd/viewer_io.h"
#include "quenview/discovery/info_block.h"
#include "quenview/discovery/probe.h"

namespace quenview {

namespace {

constexpr std::uint32_t kFlashParamsLength = 34;
constexpr std::uint32_t kLastSearchPage = 0x8000;
constexpr std::uint32_t kCodeWindowBytes = 4096;
constexpr std::uint32_t kCodeWindowBuffer = 8192;
constexpr std::uint32_t kCodeWindowOffsetBytes = 32768;
using devcmd::kXdataPage;
constexpr int kReadyAttempts = 5;

// Reads `length` bytes of sectors at `address` into a cleared buffer.
bool ReadSectors(platform::Volume& volume, std::uint32_t address, std::uint32_t length,
                 std::uint32_t sectorSize, std::vector<std::uint8_t>& buffer) {
    std::fill(buffer.begin(), buffer.end(), std::uint8_t{0});
    if (buffer.size() < length) {
        buffer.resize(length, 0);
    }
    return devcmd::Send(
               devcmd::viewer::ReadPHYSectors(address, length, static_cast<std::uint16_t>(sectorSize)),
               buffer.data(), volume)
        .Answered();
}

// A one-byte XDATA write, sent once more when the first attempt fails.
void WriteTimingRegister(platform::Volume& volume, std::uint8_t value) {
    std::array<std::uint8_t, kXdataPage> data{};
    data[0] = value;
    const devcmd::ViewerRequest request = devcmd::viewer::WriteXdata(xdata::kFlashTiming, value, 1);
    if (!devcmd::Send(request, data.data(), volume)) {
        devcmd::ContinueRegardless(devcmd::Send(request, data.data(), volume),
                                   "the one retry of a best-effort setting");
    }
}

}  // namespace

bool ReadFlashParams(DriveRecord& record, platform::Volume& volume) {
    std::array<std::uint8_t, kFlashParamsLength> params{};
    if (!devcmd::Send(devcmd::viewer::GetPhyInquiry(), params.data(), volume)) {
        return false;
    }
    record.MAXBlock = devcmd::Be16(&params[3]);
    record.maxLogSectors = devcmd::Be16(&params[7]);
    record.maxPhySectors = devcmd::Be16(&params[12]);
    record.sectorSize = devcmd::Be16(&params[22]);
    return true;
}

bool GeometryUsable(const DriveRecord& record) {
    return record.sectorSize >= info::kBlockSize && record.maxLogSectors != 0 && record.maxPhySectors != 0;
}

bool ReadInformation(DriveRecord& record, platform::Volume& volume) {
    WriteTimingRegister(volume, xdata::kSlowFlashTiming);
    record.infoFound = FindInfoBlock(record, volume);
    if (record.infoFound) {
        if (!DecodeInfoBlock(record, volume, record.infoAddress)) {
            // Empty fields would pass for stored settings; the drive has none we could read.
            record.infoFound = false;
            record.infoUnreadable = true;
            return true;
        }
        DecodeProductionRecord(record, volume, record.infoAddress + 3);
    }
    return true;
}

bool FindInfoBlock(DriveRecord& record, platform::Volume& volume) {
    if (!GeometryUsable(record)) {
        return false;
    }
    const std::uint32_t blockSectors = record.maxLogSectors;
    const std::uint32_t limit = static_cast<std::uint32_t>(record.MAXBlock) * blockSectors;
    std::vector<std::uint8_t> sector(record.sectorSize);
    for (std::uint32_t a = 0; a < limit; a += blockSectors) {
        if (!ReadSectors(volume, a, record.sectorSize, record.sectorSize, sector) ||
            !HasCodeMark(sector.data())) {
            continue;
        }
        const std::uint32_t page = (a / blockSectors) * record.maxPhySectors + a % blockSectors;
        if (page > kLastSearchPage) {
            return false;
        }
        if (InfoBlockChecksumsValid(sector.data())) {
            record.infoAddress = a;
            // What the controller runs with, kept even if the block cannot be read again.
            record.FlashTiming = sector[info::FlashTiming];
            return true;
        }
    }
    return false;
}

bool DecodeInfoBlock(DriveRecord& record, platform::Volume& volume, std::uint32_t address) {
    if (!GeometryUsable(record)) {
        return false;
    }
    std::vector<std::uint8_t> sector(record.sectorSize);
    if (!ReadSectors(volume, address, record.sectorSize, record.sectorSize, sector) ||
        !HasCodeMarkAnyCase(sector.data()) || !InfoBlockChecksumsValid(sector.data())) {
        return false;
    }
    DecodeInfoBlockFields(sector.data(), record);
    return true;
}

void DecodeProductionRecord(DriveRecord& record, platform::Volume& volume, std::uint32_t address) {
    if (!GeometryUsable(record)) {
        return;
    }
    std::vector<std::uint8_t> sector(record.sectorSize);
    if (ReadSectors(volume, address, record.sectorSize, record.sectorSize, sector)) {
        DecodeProductionFields(sector.data(), record);
    }
}

void RestoreFlashTiming(DriveRecord& record, platform::Volume& volume) {
    const bool timingKnown = record.infoFound || record.infoUnreadable;
    WriteTimingRegister(volume, timingKnown ? record.FlashTiming : xdata::kDefaultFlashTiming);
}

bool ReloadCodeWindow(DriveRecord& record, platform::Volume& volume) {
    if (!GeometryUsable(record)) {
        return false;
    }
    const std::uint32_t sectorSize = record.sectorSize;
    const std::uint32_t pageOffset = sectorSize > kCodeWindowBytes ? 8 : kCodeWindowOffsetBytes / sectorSize;
    std::uint32_t length = kCodeWindowBytes;
    if (kCodeWindowBytes / sectorSize == 0) {
        length = sectorSize;  // one sector larger than the window; its first 4 KB are loaded
    }
    // Large sectors need more than the usual 8 KB; the buffer always holds the whole read.
    std::vector<std::uint8_t> buffer(std::max(kCodeWindowBuffer, length), 0xFF);
    const std::uint32_t page = static_cast<std::uint32_t>(record.codeBank0) + pageOffset;
    const std::uint32_t address =
        (page / record.maxPhySectors) * record.maxLogSectors + page % record.maxPhySectors;
    if (!devcmd::Send(devcmd::viewer::ReadPHYSectors(address, length, static_cast<std::uint16_t>(sectorSize)),
                      buffer.data(), volume)) {
        return false;
    }
    if (!devcmd::Send(devcmd::viewer::PrepareCodeLoad(), nullptr, volume)) {
        return false;
    }
    for (std::uint32_t k = 0; k < kCodeWindowBytes / kXdataPage; ++k) {
        if (!devcmd::Send(
                devcmd::viewer::WriteXdata(static_cast<std::uint16_t>(xdata::kCodeRam + kXdataPage * k), 0xFF,
                                           static_cast<std::uint16_t>(kXdataPage)),
                buffer.data() + kXdataPage * k, volume)) {
            return false;
        }
    }
    return devcmd::Send(devcmd::viewer::TurnOnISP2(), nullptr, volume).Answered();
}

bool WaitReady(DriveRecord&, platform::Volume& volume) {
    for (int attempt = 0; attempt < kReadyAttempts; ++attempt) {
        std::array<std::uint8_t, 8> capacity{};
        if (devcmd::Send(devcmd::viewer::ReadCapacity(), capacity.data(), volume) &&
            devcmd::Be32(capacity.data()) != 0 && (devcmd::Be16(&capacity[6]) & 0x1FF) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace quenview
