#pragma once
// A small sysfs tree in a temporary directory: an xHCI root hub with a flash drive on port 1
// and a four-port hub on port 3 carrying a second drive on its port 2, plus a SATA disk. Only the
// first drive has an sg node.
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace linuxusb {

namespace fs = std::filesystem;

class SysfsFixture {
  public:
    fs::path root;

    explicit SysfsFixture(const std::string& name) : root(fs::temp_directory_path() / name) {
        fs::remove_all(root);
        const std::string pci = "devices/pci0000:00/0000:00:14.0";
        Device("devices/pci0000:00", {});
        Device(pci, {{"vendor", "0x8086"}});
        Usb(pci + "/usb1", "1d6b", "0002", "09", {{"maxchild", "4"}, {"product", "xHCI Host Controller"}});
        Usb(pci + "/usb1/1-1", "0781", "5567", "00", {{"product", "Cruzer Blade"}});
        Disk(pci + "/usb1/1-1/1-1:1.0/host6/target6:0:0/6:0:0:0", "sdb", "8:16", "sg1");
        Usb(pci + "/usb1/1-3", "05e3", "0608", "09", {{"maxchild", "4"}, {"product", "USB2.0 Hub"}});
        Usb(pci + "/usb1/1-3/1-3.2", "13fe", "4200", "00", {});
        Disk(pci + "/usb1/1-3/1-3.2/1-3.2:1.0/host7/target7:0:0/7:0:0:0", "sdc", "8:32");
        Device("devices/pci0000:00/0000:00:1f.2", {});
        Disk("devices/pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0", "sda", "8:0");
    }
    ~SysfsFixture() { fs::remove_all(root); }
    SysfsFixture(const SysfsFixture&) = delete;
    SysfsFixture& operator=(const SysfsFixture&) = delete;

  private:
    void Device(const std::string& dir, const std::map<std::string, std::string>& attributes) {
        fs::create_directories(root / dir);
        std::ofstream(root / dir / "uevent") << "\n";
        for (const auto& [name, value] : attributes) {
            std::ofstream(root / dir / name) << value << "\n";
        }
    }
    void Usb(const std::string& dir, const char* vendor, const char* product, const char* cls,
             std::map<std::string, std::string> attributes) {
        static int devnum = 1;
        attributes["idVendor"] = vendor;
        attributes["idProduct"] = product;
        attributes["bDeviceClass"] = cls;
        attributes["devnum"] = std::to_string(devnum++);
        attributes["speed"] = "480";
        attributes["version"] = " 2.00";
        Device(dir, attributes);
        Link("bus/usb/devices", dir);
    }
    // `sg`: the disk's SCSI generic node, when it has one.
    void Disk(const std::string& scsiDevice, const std::string& name, const std::string& dev,
              const std::string& sg = {}) {
        // The interface, host and target levels are devices too.
        fs::path p = scsiDevice;
        for (fs::path level = p; level.has_parent_path() && level.filename() != "devices";
             level = level.parent_path()) {
            if (!fs::exists(root / level / "uevent")) {
                fs::create_directories(root / level);
                std::ofstream(root / level / "uevent") << "\n";
            }
        }
        Device(scsiDevice + "/block/" + name, {{"dev", dev}});
        Link("block", scsiDevice + "/block/" + name);
        Link("class/block", scsiDevice + "/block/" + name);
        if (!sg.empty()) {
            Device(scsiDevice + "/scsi_generic/" + sg, {{"dev", "21:1"}});
            fs::create_directory_symlink(fs::relative(root / scsiDevice, root / scsiDevice / "block" / name),
                                         root / scsiDevice / "block" / name / "device");
        }
    }
    void Link(const std::string& from, const std::string& target) {
        fs::create_directories(root / from);
        const fs::path link = root / from / fs::path(target).filename();
        fs::create_directory_symlink(fs::relative(root / target, root / from), link);
    }
};

}  // namespace linuxusb
