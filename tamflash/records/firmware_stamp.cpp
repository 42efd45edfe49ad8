#include "tamflash/records/firmware_stamp.h"

#include <algorithm>
#include <chrono>

#include "devcmd/byte_order.h"

namespace tamflash::records::stamp {

std::uint16_t ByteSum16(std::span<const std::uint8_t> image, std::size_t begin, std::size_t end) {
    end = std::min(end, image.size());
    std::uint16_t sum = 0;
    for (std::size_t i = begin; i < end; ++i) {
        sum = static_cast<std::uint16_t>(sum + image[i]);
    }
    return sum;
}

void StampImage(std::span<std::uint8_t, kImageSize> image, std::string_view name, const StampDate& date) {
    std::uint8_t* p = image.data();
    devcmd::PutBe16(p + kFirstChecksum, FirmwareStampChecksum(image));
    devcmd::PutBe16(p + kSecondChecksum, FirmwareCodeChecksum(image));

    const std::size_t copied = std::min(name.size(), kNameLength);
    std::copy_n(name.begin(), copied, p + kName);
    std::fill(p + kName + copied, p + kName + kNameLength, 0);

    devcmd::PutBe16(p + kYear, static_cast<std::uint16_t>(date.year));
    devcmd::PutBe16(p + kMonth, static_cast<std::uint16_t>(date.month));
    devcmd::PutBe16(p + kDay, static_cast<std::uint16_t>(date.day));
    devcmd::PutBe16(p + kHour, static_cast<std::uint16_t>(date.hour));
    devcmd::PutBe16(p + kMinute, static_cast<std::uint16_t>(date.minute));
}

StampDate StampDateFromFileTime(std::uint64_t fileTime) {
    using namespace std::chrono;
    // 1601-01-01 as a day count of the civil calendar; file times count 100-ns from there.
    constexpr std::uint64_t kIntervalsPerSecond = 10000000;
    const std::uint64_t totalSeconds = fileTime / kIntervalsPerSecond;
    const auto dayCount = static_cast<std::int64_t>(totalSeconds / 86400);
    const auto secondsOfDay = static_cast<int>(totalSeconds % 86400);
    const sys_days epoch1601 = sys_days{year{1601} / January / 1};
    const year_month_day ymd{epoch1601 + days{dayCount}};
    StampDate d;
    d.year = static_cast<int>(ymd.year());
    d.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
    d.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
    d.hour = secondsOfDay / 3600 + kHourOffset;
    d.minute = secondsOfDay % 3600 / 60;
    return d;
}

}  // namespace tamflash::records::stamp
