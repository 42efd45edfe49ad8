#include "sim/image_names.h"

#include <algorithm>

namespace sim {

namespace {

bool IsSmallBlockDevice(std::uint8_t device) {
    constexpr std::uint8_t kSmall[] = {0x33, 0x35, 0x36, 0x66, 0x71, 0x73, 0x75, 0x76, 0x78, 0x79};
    return std::find(std::begin(kSmall), std::end(kSmall), device) != std::end(kSmall);
}

bool Plane2Bits(const ChipId& id) {
    return (id[2] & 0x0C) != 0;
}
bool Maker45Rule(const ChipId& id) {
    return id[0] == 0x45 && (id[2] & 0x03) != 0;
}
bool MakerEcRule(const ChipId& id) {
    return id[0] == 0xEC && (id[3] & 0x03) == 2;
}

std::string Tail(const ChipId& id) {
    if (Plane2Bits(id)) {
        return "cus1.bin";
    }
    if (MakerEcRule(id)) {
        return "cus5.bin";
    }
    return "cus.bin";
}

}  // namespace

std::string CheckImageName(const ChipId& id, bool interleaveSetting) {
    if (id[0] == 0x07) {
        return "ur.bin";
    }
    if (IsSmallBlockDevice(id[1])) {
        return "cust.bin";
    }
    if (interleaveSetting) {
        return Plane2Bits(id) ? "cusin1.bin" : "cusin.bin";
    }
    if (Maker45Rule(id)) {
        return "cus2.bin";
    }
    return Tail(id);
}

std::string RestartImageName(const ChipId& id, bool interleaveSetting) {
    if (id[0] == 0x07) {
        return "ur.bin";
    }
    if (IsSmallBlockDevice(id[1])) {
        return "cust.bin";
    }
    if (Maker45Rule(id)) {
        return "cus2.bin";
    }
    if (interleaveSetting) {
        return Plane2Bits(id) ? "cusin1.bin" : "cusin.bin";
    }
    return Tail(id);
}

std::string FirmwareImageName(const FlashProfile& p, bool interleaveSetting) {
    const ChipId& id = p.chipId;
    if (id[0] == 0x07) {
        return "ur.bin";
    }
    if (IsSmallBlockDevice(id[1])) {
        return "cust.bin";
    }
    if (interleaveSetting) {
        return Plane2Bits(id) ? "cusin1.bin" : "cusin.bin";
    }
    if (Maker45Rule(id) || p.fwSelect == 2) {
        return "cus2.bin";
    }
    return Tail(id);
}

std::string WispImageName(const FlashProfile& p, std::uint8_t dualDetect) {
    if ((dualDetect & 0x0C) != 0) {
        return p.IsMlc() ? "usin1.bin" : "usin.bin";
    }
    if (p.fwSelect == 2) {
        return "us2.bin";
    }
    if ((p.Model & 0xF0) == 0x70) {
        return "ur.bin";
    }
    if (p.IsMlc()) {
        return "us1.bin";
    }
    if ((p.Attribute & 0x0C) == 0x08) {
        return "us.bin";
    }
    return "ust.bin";
}

std::vector<std::string> AcceptedImageNames(const FlashProfile& p) {
    std::vector<std::string> names;
    auto add = [&](std::string n) {
        if (std::find(names.begin(), names.end(), n) == names.end()) {
            names.push_back(std::move(n));
        }
    };
    for (bool interleave : {false, true}) {
        add(CheckImageName(p.chipId, interleave));
        add(RestartImageName(p.chipId, interleave));
        add(FirmwareImageName(p, interleave));
    }
    add(WispImageName(p, p.dualDetect));
    return names;
}

const std::vector<std::string>& CodeImageFileNames() {
    static const std::vector<std::string> kNames = {"ur.bin",   "cust.bin", "cusin1.bin", "cusin.bin",
                                                    "cus2.bin", "cus1.bin", "cus5.bin",   "cus.bin"};
    return kNames;
}

const std::vector<std::string>& WispImageFileNames() {
    static const std::vector<std::string> kNames = {"usin1.bin", "usin.bin", "us2.bin", "ur.bin",
                                                    "us1.bin",   "us.bin",   "ust.bin"};
    return kNames;
}

}  // namespace sim
