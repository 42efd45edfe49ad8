#pragma once
// The descriptors of a bench drive as a high-speed USB mass-storage device: one configuration,
// one interface (SCSI transparent command set, Bulk-Only Transport), bulk-in 0x81, bulk-out 0x02.
#include <cstdint>
#include <string>
#include <vector>

namespace sim::usbbridge {

inline constexpr std::uint8_t kBulkIn = 0x81;
inline constexpr std::uint8_t kBulkOut = 0x02;

struct DeviceIdentity {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint16_t release = 0x0100;
    std::string manufacturer;
    std::string product;
    std::string serial;
};

std::vector<std::uint8_t> DeviceDescriptor(const DeviceIdentity& id);
std::vector<std::uint8_t> ConfigurationDescriptor();
// String descriptor `index` (0: the language list); empty when there is none.
std::vector<std::uint8_t> StringDescriptor(const DeviceIdentity& id, std::uint8_t index);

}  // namespace sim::usbbridge
