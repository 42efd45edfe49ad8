#include "sim/time_model.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "sim/controller.h"

namespace sim {

namespace {

// USB 2.0: full speed carries at most 19 bulk packets of 64 bytes in a 1 ms frame, high speed 13
// of 512 bytes in a 125 us microframe. A bulk-only command's command block and status each
// wait for a (micro)frame of their own, plus the host's turnaround of about one more.
constexpr LinkFigures kFullSpeed{2000, 19 * 64, 1000};
constexpr LinkFigures kHighSpeed{375, 13 * 512, 125};

constexpr double kMaxFactor = 1000.0;

}  // namespace

LinkFigures LinkFiguresOf(LinkSpeed speed) {
    return speed == LinkSpeed::Full ? kFullSpeed : kHighSpeed;
}

void AddFirmwareWork(std::span<const std::uint8_t> cdb, ControllerWork& work) {
    const std::string_view name = CommandName(cdb);
    if (name == "ReadXdata" || name == "WriteXdata" || name == "ReadSpace2" || name == "ReadCodeMemory" ||
        name == "WriteFIFO" || name == "GetPortStatus" || name == "ViewerStatusFD02" ||
        name == "SetHideAutoRun") {
        ++work.firmwareOps;
    } else if (name == "TurnOnISP2" || name == "TurnOffISP" || name == "ISPControl" ||
               name == "PrepareCodeLoad" || name == "TurnOnISP") {
        ++work.ispSwitches;
    }
}

std::uint64_t LinkNs(LinkSpeed speed, std::uint64_t dataBytes) {
    const LinkFigures f = LinkFiguresOf(speed);
    return std::uint64_t{f.commandUs} * 1000 + dataBytes * f.frameUs * 1000 / f.bytesPerFrame;
}

std::uint64_t WorkNs(const FlashTimes& t, const ControllerWork& w) {
    return 1000 *
               (std::uint64_t{w.pageReads} * t.pageReadUs + std::uint64_t{w.pagePrograms} * t.pageProgramUs +
                std::uint64_t{w.blockErases} * t.blockEraseUs +
                std::uint64_t{w.firmwareOps} * t.firmwareOpUs +
                std::uint64_t{w.ispSwitches} * t.ispSwitchUs) +
           w.flashBytes * t.busNsPerByte;
}

std::uint64_t TimingMode::WallNs(std::uint64_t modelledNs) const {
    switch (kind) {
        case Kind::Off:
            return 0;
        case Kind::Real:
            return modelledNs;
        case Kind::Scaled:
            return static_cast<std::uint64_t>(std::llround(static_cast<double>(modelledNs) * factor));
    }
    return 0;
}

std::optional<TimingMode> ParseTimingMode(std::string_view text, std::string& error) {
    if (text == "off") {
        return TimingMode{};
    }
    if (text == "real") {
        return TimingMode{TimingMode::Kind::Real, 1.0};
    }
    constexpr std::string_view kScale = "scale=";
    if (text.starts_with(kScale)) {
        const std::string number(text.substr(kScale.size()));
        double factor = 0;
        const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), factor);
        if (ec == std::errc() && end == number.data() + number.size() && std::isfinite(factor) &&
            factor > 0 && factor <= kMaxFactor) {
            return TimingMode{TimingMode::Kind::Scaled, factor};
        }
        error = "the factor of \"" + std::string(text) + "\" must be a number above 0 and at most 1000";
        return std::nullopt;
    }
    error = "unknown timing \"" + std::string(text) + "\": use off, real or scale=X (X a factor such as 0.1)";
    return std::nullopt;
}

std::string TimingModeText(const TimingMode& mode) {
    switch (mode.kind) {
        case TimingMode::Kind::Off:
            return "off";
        case TimingMode::Kind::Real:
            return "real";
        case TimingMode::Kind::Scaled:
            break;
    }
    char text[32];
    std::snprintf(text, sizeof text, "scale=%g", mode.factor);
    return text;
}

}  // namespace sim
