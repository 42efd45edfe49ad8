#include <libudev.h>

#include <cstdio>
#include <fstream>

#include "platform/linux/usb_sysfs.h"

namespace platform::linux_host::sysfs {

std::optional<std::string> ReadAttribute(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line)) {
        return std::nullopt;
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) {
        line.pop_back();
    }
    return line;
}

namespace {
std::optional<unsigned long> ReadNumber(const std::filesystem::path& file, int base) {
    const auto text = ReadAttribute(file);
    if (!text || text->empty()) {
        return std::nullopt;
    }
    try {
        std::size_t used = 0;
        const unsigned long value = std::stoul(*text, &used, base);
        return used == 0 ? std::nullopt : std::optional(value);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}
}  // namespace

std::optional<unsigned long> ReadHex(const std::filesystem::path& file) {
    return ReadNumber(file, 16);
}
std::optional<unsigned long> ReadDecimal(const std::filesystem::path& file) {
    return ReadNumber(file, 10);
}

bool IsUsbDevice(const std::filesystem::path& dir) {
    std::error_code ec;
    return std::filesystem::exists(dir / "idVendor", ec) && std::filesystem::exists(dir / "devnum", ec);
}

bool IsHub(const std::filesystem::path& dir) {
    return IsUsbDevice(dir) && ReadHex(dir / "bDeviceClass") == 9ul;
}

bool NaturalLess(const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

std::optional<std::string> HardwareDatabaseModel(unsigned vendor, unsigned product) {
    udev* context = udev_new();
    if (context == nullptr) {
        return std::nullopt;
    }
    std::optional<std::string> model;
    if (udev_hwdb* hwdb = udev_hwdb_new(context)) {
        char modalias[32];
        std::snprintf(modalias, sizeof modalias, "usb:v%04Xp%04X*", vendor & 0xFFFF, product & 0xFFFF);
        udev_list_entry* entry = udev_hwdb_get_properties_list_entry(hwdb, modalias, 0);
        for (; entry != nullptr && !model; entry = udev_list_entry_get_next(entry)) {
            if (std::string(udev_list_entry_get_name(entry)) == "ID_MODEL_FROM_DATABASE") {
                model = udev_list_entry_get_value(entry);
            }
        }
        udev_hwdb_unref(hwdb);
    }
    udev_unref(context);
    return model;
}

}  // namespace platform::linux_host::sysfs
