#include "tamflash/shared/write_refusal.h"

#include <string>

namespace tamflash {

namespace {
constexpr std::uint8_t kCheckCondition = 0x02;
constexpr std::uint8_t kSenseKeyDataProtect = 0x07;
constexpr std::uint8_t kAscWriteProtected = 0x27;
constexpr std::size_t kSenseKeyByte = 2;
constexpr std::size_t kAscByte = 12;
}  // namespace

bool WriteRefused(const devcmd::Device& d) {
    if (!d.lastIo.ok || d.direct.header.ScsiStatus != kCheckCondition) {
        return false;
    }
    const std::uint8_t* sense = d.direct.SenseArea;
    return (sense[kSenseKeyByte] & 0x0F) == kSenseKeyDataProtect || sense[kAscByte] == kAscWriteProtected;
}

void ReportWriteRefusal(Context& ctx, std::string_view notDone) {
    ctx.out.Printf(
        "\nThe drive refuses writes (wrong write keys or a write-protected drive): %s. Give the tool the "
        "drive's write keys (DEVCMD_SETTINGS) or remove the write protection, then run again.\n",
        std::string(notDone).c_str());
}

}  // namespace tamflash
