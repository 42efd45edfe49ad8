#include "sim/usbbridge/usb_descriptors.h"

#include "sim/usbbridge/bulk_only.h"

namespace sim::usbbridge {

namespace {

std::uint8_t Lo(std::uint16_t v) {
    return static_cast<std::uint8_t>(v & 0xFF);
}
std::uint8_t Hi(std::uint16_t v) {
    return static_cast<std::uint8_t>(v >> 8);
}

}  // namespace

std::vector<std::uint8_t> DeviceDescriptor(const DeviceIdentity& id) {
    return {18,
            1,
            0x00,
            0x02,
            0,
            0,
            0,
            64,
            Lo(id.vendorId),
            Hi(id.vendorId),
            Lo(id.productId),
            Hi(id.productId),
            Lo(id.release),
            Hi(id.release),
            1,
            2,
            3,
            1};
}

std::vector<std::uint8_t> ConfigurationDescriptor() {
    constexpr std::uint16_t kPacket = static_cast<std::uint16_t>(kMaxPacket);
    return {
        9,    2,       32,       0,    1,           1,           0,
        0x80, 100 / 2,  // configuration: bus powered, 100 mA
        9,    4,       0,        0,    2,           0x08,        0x06,
        0x50, 0,                                                     // interface: mass storage, SCSI, BOT
        7,    5,       kBulkIn,  0x02, Lo(kPacket), Hi(kPacket), 0,  // bulk in
        7,    5,       kBulkOut, 0x02, Lo(kPacket), Hi(kPacket), 0,  // bulk out
    };
}

std::vector<std::uint8_t> StringDescriptor(const DeviceIdentity& id, std::uint8_t index) {
    if (index == 0) {
        return {4, 3, 0x09, 0x04};  // US English
    }
    const std::string* text = index == 1   ? &id.manufacturer
                              : index == 2 ? &id.product
                              : index == 3 ? &id.serial
                                           : nullptr;
    if (text == nullptr || text->empty()) {
        return {};
    }
    std::vector<std::uint8_t> d = {0, 3};
    for (const char c : *text) {
        d.push_back(static_cast<std::uint8_t>(c));
        d.push_back(0);
    }
    d[0] = static_cast<std::uint8_t>(d.size());
    return d;
}

}  // namespace sim::usbbridge
