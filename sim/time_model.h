#pragma once
// The bench's time model: what one request would cost on a real drive. The link's share is a
// per-command cost of the drive's USB speed plus its data at that speed's bulk rate; the
// controller's share comes from the NAND work the request caused and the firmware's own
// operations, at the figures of the drive's flash profile. sim/README.md lists the figures.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "sim/flash_profile.h"

namespace sim {

// The work the controller did for one request.
struct ControllerWork {
    std::uint32_t pageReads = 0;
    std::uint32_t pagePrograms = 0;
    std::uint32_t blockErases = 0;
    std::uint64_t flashBytes = 0;  // bytes moved between the page register and the controller
    std::uint32_t firmwareOps = 0;
    std::uint32_t ispSwitches = 0;
};

enum class LinkSpeed { Full, High };

struct LinkFigures {
    std::uint32_t commandUs;      // command and status stages of one bulk-only command
    std::uint32_t bytesPerFrame;  // bulk payload one (micro)frame carries at most
    std::uint32_t frameUs;        // 1000 at full speed, 125 at high speed
};
LinkFigures LinkFiguresOf(LinkSpeed speed);

// The controller's own work a request names by its CDB (XDATA and code RAM access, ISP switches).
void AddFirmwareWork(std::span<const std::uint8_t> cdb, ControllerWork& work);

std::uint64_t LinkNs(LinkSpeed speed, std::uint64_t dataBytes);
std::uint64_t WorkNs(const FlashTimes& times, const ControllerWork& work);
inline std::uint64_t RequestNs(const FlashTimes& times, LinkSpeed speed, const ControllerWork& work,
                               std::uint64_t dataBytes) {
    return LinkNs(speed, dataBytes) + WorkNs(times, work);
}

// How a bench spends the modelled time: not at all (off), in wall time (real), or in wall time
// times a factor (scale=X).
struct TimingMode {
    enum class Kind { Off, Real, Scaled };
    Kind kind = Kind::Off;
    double factor = 1.0;  // for Scaled

    // Nanoseconds of wall time a request of `modelledNs` takes; 0 when off.
    std::uint64_t WallNs(std::uint64_t modelledNs) const;
    bool operator==(const TimingMode&) const = default;
};

// "off", "real" or "scale=X" (X a number above 0 and at most 1000); nothing (with a message).
std::optional<TimingMode> ParseTimingMode(std::string_view text, std::string& error);
std::string TimingModeText(const TimingMode& mode);

}  // namespace sim
